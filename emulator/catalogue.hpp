// The emulator's catalogue: genres, artists, albums, tracks and other users' playlists,
// generated deterministically so that every emulator holds the same ids and names, or read
// from a world file (world_file.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/error.hpp"

namespace melko::emulator {

struct CatalogueArtist {
  std::string id;
  std::string name;
  std::vector<std::string> genres;
  int popularity = 0;
  int followers = 0;
  std::vector<std::string> album_ids;  // own albums and singles, newest first, then appearances
};

struct CatalogueAlbum {
  std::string id;
  std::string name;
  std::string album_type;    // album, single or compilation
  std::string release_date;  // "2019-04-12" (day precision) or "1994" (year precision)
  std::string release_date_precision;
  std::string label;
  std::string upc;
  int popularity = 0;
  std::vector<std::string> artist_ids;
  std::vector<std::string> track_ids;  // in track order
};

struct CatalogueTrack {
  std::string id;
  std::string name;
  std::string album_id;
  std::vector<std::string> artist_ids;
  int duration_ms = 0;
  int track_number = 1;
  int disc_number = 1;
  bool is_explicit = false;
  int popularity = 0;
  std::string isrc;
};

// A playlist owned by another user (or by Spotify) that search can find.
struct CataloguePlaylist {
  std::string id;
  std::string name;
  std::string description;
  std::string owner_id;
  std::string owner_name;
  // Item URIs in order: spotify:track:<id> (an id the catalogue does not hold is a track no
  // longer available, served as a null item), spotify:episode:<id> or spotify:local:...
  std::vector<std::string> item_uris;
  int followers = 0;

  // The ids of its spotify:track: items, in order.
  std::vector<std::string> TrackIds() const;
};

// What track search compares a query with, in lower case: made once per catalogue, so that a
// search reads through strings instead of building them.
struct TrackSearchText {
  std::string name;
  std::string artists;  // every artist's name followed by a space
  std::string album;
  std::string genres;  // the first artist's genres, each followed by a space
  std::string all;     // name, artists and album as free text matches them
};

class Catalogue {
 public:
  // The standard catalogue (about 4,500 tracks).
  static const Catalogue& Standard();
  // A catalogue generated from `seed` with `artist_count` artists.
  static Catalogue Generate(std::uint64_t seed, int artist_count);
  // A catalogue read from a world file (format in README.md), or what is wrong with it: the
  // message names the file and the place ("world.json: artists[3].genres[0]: unknown genre").
  static Result<Catalogue> Load(const std::string& path);
  // The same from a parsed document; `origin` leads every error message.
  static Result<Catalogue> FromJson(const nlohmann::json& world, const std::string& origin);
  // This catalogue as a world file that Load reads back into an equal one.
  nlohmann::json ToJson() const;

  // What a catalogue is made of, as a reader fills it in.
  struct Parts {
    std::vector<CatalogueArtist> artists;
    std::vector<CatalogueAlbum> albums;
    std::vector<CatalogueTrack> tracks;
    std::vector<CataloguePlaylist> playlists;
    std::vector<std::string> genres;
    std::map<std::string, std::vector<std::string>> neighbours;
  };

  const std::vector<CatalogueArtist>& artists() const { return artists_; }
  const std::vector<CatalogueAlbum>& albums() const { return albums_; }
  const std::vector<CatalogueTrack>& tracks() const { return tracks_; }
  const std::vector<CataloguePlaylist>& playlists() const { return playlists_; }
  const std::vector<std::string>& genres() const { return genres_; }
  // The genres next to `genre` (never itself); empty for an unknown genre.
  const std::vector<std::string>& Neighbours(const std::string& genre) const;

  // The search text of tracks()[i].
  const std::vector<TrackSearchText>& track_texts() const { return track_texts_; }
  // Indices into tracks(), the most popular first (ties in catalogue order).
  const std::vector<std::size_t>& tracks_by_popularity() const { return tracks_by_popularity_; }

  // nullptr when the id is unknown.
  const CatalogueArtist* FindArtist(const std::string& id) const;
  const CatalogueAlbum* FindAlbum(const std::string& id) const;
  const CatalogueTrack* FindTrack(const std::string& id) const;
  const CataloguePlaylist* FindPlaylist(const std::string& id) const;

 private:
  Catalogue() = default;
  explicit Catalogue(Parts parts);
  void Index();

  std::vector<CatalogueArtist> artists_;
  std::vector<CatalogueAlbum> albums_;
  std::vector<CatalogueTrack> tracks_;
  std::vector<CataloguePlaylist> playlists_;
  std::vector<std::string> genres_;
  std::map<std::string, std::vector<std::string>> neighbours_;
  std::unordered_map<std::string, std::size_t> artist_index_, album_index_, track_index_, playlist_index_;
  std::vector<TrackSearchText> track_texts_;
  std::vector<std::size_t> tracks_by_popularity_;
};

// True for a 22-character base-62 id.
bool IsBase62Id(const std::string& id);

}  // namespace melko::emulator
