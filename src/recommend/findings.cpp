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

}  // namespace melko::recommend
