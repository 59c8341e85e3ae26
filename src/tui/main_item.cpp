#include "tui/main_item.hpp"

namespace melko::tui {

const MainItem* AsMainItem(const term::Item* item) { return item == nullptr ? nullptr : item->As<MainItem>(); }

std::string EntryUri(const MainItem& row) {
  const auto* entry = RecordOf<TrackEntry>(row);
  return entry != nullptr ? entry->uri : "";
}

bool IsTrackRow(const MainItem& row) {
  const auto* entry = RecordOf<TrackEntry>(row);
  return entry != nullptr && !entry->episode;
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
