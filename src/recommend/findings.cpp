#include "recommend/findings.hpp"

namespace melko::recommend {

void Findings::Keep(const spotify::Track& track) {
  if (!track.id || track.id->empty()) return;
  std::vector<std::string> ids;
  if (track.artists) {
    for (const auto& a : *track.artists) {
      if (a.id && !a.id->empty()) ids.push_back(*a.id);
    }
  }
  artists.try_emplace(*track.id, std::move(ids));
  tracks.try_emplace(*track.id, track);
}

void Findings::Keep(const spotify::SimplifiedTrack& track) {
  spotify::Track full;
  static_cast<spotify::SimplifiedTrack&>(full) = track;
  Keep(full);
}

const std::vector<std::string>* Findings::ArtistsOf(const std::string& track_id) const {
  const auto it = artists.find(track_id);
  return it == artists.end() ? nullptr : &it->second;
}

void Findings::Merge(Findings&& more) {
  for (auto& p : more.playlists) {
    if (read_playlists.count(p.id) == 0) playlists.push_back(std::move(p));
  }
  read_playlists.merge(more.read_playlists);
  tracks.merge(more.tracks);
  artists.merge(more.artists);
  artist_names.merge(more.artist_names);
  album_ids.merge(more.album_ids);
  album_names.merge(more.album_names);
  album_tracks.merge(more.album_tracks);
  if (!top_tracks) top_tracks = std::move(more.top_tracks);
  if (!album_batch) album_batch = more.album_batch;
}

}  // namespace melko::recommend
