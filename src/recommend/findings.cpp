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
  // A record known only by its id and artists (a candidate a radio kept) gives way to the
  // service's, which says more (its album, for one).
  const auto known = tracks.find(*track.id);
  if (known != tracks.end() && !known->second.album && track.album) {
    known->second = track;
    artists[*track.id] = std::move(ids);
    return;
  }
  artists.try_emplace(*track.id, std::move(ids));
  tracks.try_emplace(*track.id, track);
}

void Findings::Keep(const spotify::SimplifiedTrack& track, const std::optional<spotify::SimplifiedAlbum>& album) {
  spotify::Track full;
  static_cast<spotify::SimplifiedTrack&>(full) = track;
  full.album = album;
  Keep(full);
}

const std::vector<std::string>* Findings::ArtistsOf(const std::string& track_id) const {
  const auto it = artists.find(track_id);
  return it == artists.end() ? nullptr : &it->second;
}

std::optional<std::string> Findings::AlbumOf(const std::string& track_id) const {
  const auto it = tracks.find(track_id);
  if (it == tracks.end() || !it->second.album || !it->second.album->id || it->second.album->id->empty()) {
    return std::nullopt;
  }
  return *it->second.album->id;
}

}  // namespace melko::recommend
