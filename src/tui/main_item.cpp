#include "tui/main_item.hpp"

namespace melko::tui {

const MainItem* AsMainItem(const term::Item* item) { return item == nullptr ? nullptr : item->As<MainItem>(); }

std::string EntryUri(const MainItem& row) {
  const SpotifyItem& item = row.SpotifyItem;
  if (const auto* t = std::get_if<spotify::SimplifiedTrack>(&item)) return t->uri;
  if (const auto* t = std::get_if<spotify::Track>(&item)) return t->uri;
  if (const auto* s = std::get_if<spotify::SavedTrack>(&item)) return s->track.uri;
  if (const auto* e = std::get_if<spotify::PlaylistItem>(&item)) {
    if (const spotify::Track* track = spotify::TrackOf(*e)) return track->uri;
    if (const spotify::Episode* episode = spotify::EpisodeOf(e->item)) return episode->uri;
  }
  return "";
}

std::string CompactDuration(std::int64_t ms) {
  if (ms < 0) return "-" + CompactDuration(-ms);
  const std::int64_t seconds = (ms + 500) / 1000;
  const std::int64_t h = seconds / 3600;
  const std::int64_t m = seconds % 3600 / 60;
  const std::int64_t s = seconds % 60;
  if (h > 0) return std::to_string(h) + "h" + std::to_string(m) + "m" + std::to_string(s) + "s";
  if (m > 0) return std::to_string(m) + "m" + std::to_string(s) + "s";
  return std::to_string(s) + "s";
}

}  // namespace melko::tui
