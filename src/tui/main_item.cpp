/*
 * Derives from a row's record what the row does not store: its URI, its web link, whether it is a
 * track, and a duration as text. Track entries leave their usual URI and link empty, so both are
 * rebuilt from the row's ID, with the episode flag choosing the prefix.
 */
#include "tui/main_item.hpp"

#include <variant>

#include "spotify/records/common.hpp"

namespace melko::tui {

const MainItem* AsMainItem(const term::Item* item) { return item == nullptr ? nullptr : item->As<MainItem>(); }

std::string EntryUri(const MainItem& row) {
  const auto* entry = RecordOf<TrackEntry>(row);
  if (entry == nullptr) return "";
  // Without an ID the stored value is returned even when empty, so a bare prefix never comes out.
  if (!entry->uri.empty() || row.ID.empty()) return entry->uri;
  return (entry->episode ? "spotify:episode:" : "spotify:track:") + row.ID;
}

namespace {

// The link a row's record carries: a track's follows from its id unless it was kept as given.
struct LinkOf {
  const MainItem& row;
  std::string operator()(const TrackEntry& entry) const {
    // Tested first, because an empty link would otherwise be rebuilt from the ID.
    if (entry.no_link) return "";
    if (!entry.link.empty() || row.ID.empty()) return entry.link;
    return (entry.episode ? "https://open.spotify.com/episode/" : "https://open.spotify.com/track/") + row.ID;
  }
  template <class Record>
  std::string operator()(const std::shared_ptr<const Record>& record) const {
    // Decided at compile time for each record kind, so kinds without external_urls still compile
    // and give "".
    if constexpr (requires { record->external_urls; }) {
      return spotify::SpotifyLink(record->external_urls);
    } else {
      return "";
    }
  }
  template <class Other>
  std::string operator()(const Other&) const {
    return "";
  }
};

}  // namespace

std::string RowLink(const MainItem& row) { return std::visit(LinkOf{row}, row.SpotifyItem); }

bool IsTrackRow(const MainItem& row) {
  const auto* entry = RecordOf<TrackEntry>(row);
  return entry != nullptr && !entry->episode;
}

std::string CompactDuration(std::int64_t ms) {
  if (ms < 0) return "-" + CompactDuration(-ms);
  // Rounding comes before the split, so seconds never show as 60: 59500 ms becomes 60 seconds and
  // prints 1m0s.
  const std::int64_t seconds = (ms + 500) / 1000;
  const std::int64_t h = seconds / 3600;
  const std::int64_t m = seconds % 3600 / 60;
  const std::int64_t s = seconds % 60;
  if (h > 0) return std::to_string(h) + "h" + std::to_string(m) + "m" + std::to_string(s) + "s";
  if (m > 0) return std::to_string(m) + "m" + std::to_string(s) + "s";
  return std::to_string(s) + "s";
}

}  // namespace melko::tui
