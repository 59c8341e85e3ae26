// Helpers shared by the radio operations: the lock, URIs, page arithmetic and seed choice.
#include "commands/radio_internal.hpp"

namespace melko::commands::radio {

std::unique_lock<std::mutex> Serialise() {
  static std::mutex mu;
  return std::unique_lock(mu);
}

Random& RandomOf(const Commands& c) {
  // One generator serves every caller without a configured source, and being static it outlives
  // the returned reference.
  static SystemRandom fallback;
  return c.settings().random ? *c.settings().random : fallback;
}

const Clock& ClockOf(const Commands& c) { return c.settings().clock ? *c.settings().clock : RealClock(); }

std::string TrackUri(const std::string& id) { return "spotify:track:" + id; }

std::vector<std::string> TrackUris(const std::vector<std::string>& ids) {
  std::vector<std::string> uris;
  uris.reserve(ids.size());
  for (const auto& id : ids) uris.push_back(TrackUri(id));
  return uris;
}

std::vector<std::string> RecommendedIds(const spotify::Recommendations& recs) {
  std::vector<std::string> ids;
  ids.reserve(recs.tracks.size());
  for (const auto& track : recs.tracks) {
    // Skipped tracks make the result shorter than the answer, so an index here need not match one
    // in recs.tracks.
    if (track.id && !track.id->empty()) ids.push_back(*track.id);
  }
  return ids;
}

std::optional<std::string> ItemTrackId(const spotify::PlaylistItem& item) {
  const spotify::Track* track = spotify::TrackOf(item);
  if (track == nullptr || !track->id || track->id->empty()) return std::nullopt;
  return *track->id;
}

std::int64_t Pages(std::int64_t total) {
  if (total <= 0) return 0;
  // Adding 49 before dividing rounds up: 50 entries give 99 / 50 = 1 page, 51 give 100 / 50 = 2.
  return (total + kPageSize - 1) / kPageSize;
}

std::int64_t RandomPage(Random& random, std::int64_t pages) {
  if (pages <= 1) return 1;
  // Both bounds can be drawn: 3 pages give 1 or 2, and 2 pages always give 1.
  return 1 + random.Uniform(0, pages - 2);
}

std::optional<std::size_t> InnerSeedIndex(Random& random, std::size_t count) {
  if (count == 0) return std::nullopt;
  // One or two seeds have no inner entry, and the bound below would be negative for them.
  if (count < 3) return static_cast<std::size_t>(random.Uniform(0, static_cast<std::int64_t>(count) - 1));
  // Five seeds draw 0 to 2 and give index 1 to 3; three always give 1.
  return 1 + static_cast<std::size_t>(random.Uniform(0, static_cast<std::int64_t>(count) - 3));
}

}  // namespace melko::commands::radio
