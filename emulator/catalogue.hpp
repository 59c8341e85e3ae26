// The emulator's catalogue: artists, albums, tracks and other users' playlists, generated
// deterministically so that every emulator holds the same ids and names.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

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
  std::vector<std::string> track_ids;
  int followers = 0;
};

class Catalogue {
 public:
  // The standard catalogue (about 4,500 tracks).
  static const Catalogue& Standard();
  // A catalogue generated from `seed` with `artist_count` artists.
  static Catalogue Generate(std::uint64_t seed, int artist_count);

  const std::vector<CatalogueArtist>& artists() const { return artists_; }
  const std::vector<CatalogueAlbum>& albums() const { return albums_; }
  const std::vector<CatalogueTrack>& tracks() const { return tracks_; }
  const std::vector<CataloguePlaylist>& playlists() const { return playlists_; }
  const std::vector<std::string>& genres() const { return genres_; }

  // nullptr when the id is unknown.
  const CatalogueArtist* FindArtist(const std::string& id) const;
  const CatalogueAlbum* FindAlbum(const std::string& id) const;
  const CatalogueTrack* FindTrack(const std::string& id) const;
  const CataloguePlaylist* FindPlaylist(const std::string& id) const;

 private:
  void Index();

  std::vector<CatalogueArtist> artists_;
  std::vector<CatalogueAlbum> albums_;
  std::vector<CatalogueTrack> tracks_;
  std::vector<CataloguePlaylist> playlists_;
  std::vector<std::string> genres_;
  std::unordered_map<std::string, std::size_t> artist_index_, album_index_, track_index_, playlist_index_;
};

// True for a 22-character base-62 id.
bool IsBase62Id(const std::string& id);

}  // namespace melko::emulator
