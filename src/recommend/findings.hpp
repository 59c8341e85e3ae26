// What the recommendation source has learnt from the service in this process: the playlists
// it read, the tracks it saw, the artists' genres, the tracks found by genre, the albums read
// and the user's top tracks.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "recommend/rank.hpp"
#include "spotify/records/album.hpp"
#include "spotify/records/simplified_track.hpp"
#include "spotify/records/track.hpp"

namespace melko::recommend {

struct Findings {
  std::vector<PlaylistTracks> playlists;        // found by the seeds' names
  std::vector<PlaylistTracks> genre_playlists;  // found by the seeds' genres
  std::set<std::string> read_playlists;         // ids of both, and of those that failed to read
  std::map<std::string, spotify::Track> tracks;
  std::map<std::string, std::vector<std::string>> artists;        // a track's artist ids
  std::map<std::string, std::string> artist_names;                // of the seed artists
  std::map<std::string, std::vector<std::string>> artist_genres;  // of the artists asked about
  std::map<std::string, std::vector<std::string>> album_ids;      // an artist's albums, newest first
  std::map<std::string, std::string> album_names;
  std::map<std::string, std::vector<std::string>> album_tracks;  // an album's tracks in order
  std::vector<std::string> genre_tracks;                         // found by genre, in search order
  std::vector<std::string> genre_albums;                         // read for the genre's tracks, in order
  std::map<std::string, int> genre_totals;                       // tracks the service holds of a genre
  std::set<std::string> searched;                                // every search sent: its query and offset
  std::optional<std::vector<std::string>> top_tracks;            // once asked for
  std::optional<bool> album_batch;                               // whether albums?ids= is served

  // Keeps `track` (with its artists) unless it has no id.
  void Keep(const spotify::Track& track);
  void Keep(const spotify::SimplifiedTrack& track, const std::optional<spotify::SimplifiedAlbum>& album);
  const std::vector<std::string>* ArtistsOf(const std::string& track_id) const;
  // The album of a kept track, when known.
  std::optional<std::string> AlbumOf(const std::string& track_id) const;
};

}  // namespace melko::recommend
