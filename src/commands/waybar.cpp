/*
 * Turns a playback state into one compact JSON line, replacing unsafe characters before escaping
 * markup, and returns an empty string when the JSON cannot be written.
 */
#include "commands/waybar.hpp"

#include <algorithm>

#include "base/escape.hpp"
#include "base/json_writer.hpp"

namespace melko::commands {
namespace {

std::string Tooltip(const NowState& now) {
  if (!now.has_item) return "";
  // One line per field: the names themselves break no line.
  std::string tip = ReplaceUnsafe(now.title);
  std::string by;
  for (const auto& artist : now.artists) by += (by.empty() ? "" : ", ") + artist;
  if (!by.empty()) tip += "\n" + ReplaceUnsafe(by);
  if (!now.album.empty()) tip += "\n" + ReplaceUnsafe(now.album);
  if (!now.device.empty()) tip += "\n" + ReplaceUnsafe(now.device);
  return tip;
}

}  // namespace

std::string WaybarLine(const NowState& now) {
  OrderedJson line = OrderedJson::object();
  line["text"] = EscapeMarkup(ReplaceUnsafe(NowLine(now)));
  line["tooltip"] = EscapeMarkup(Tooltip(now));
  line["class"] = now.StateName();
  // Whole-number division rounds down: 61000 of 180000 ms gives 33. A zero duration gives 0
  // without dividing, and progress past the end stays at 100.
  line["percentage"] =
      now.duration_ms > 0 ? std::clamp<std::int64_t>(now.progress_ms * 100 / now.duration_ms, 0, 100) : 0;
  auto text = WriteJson(line, JsonLayout::Compact);
  return text ? *text : std::string();
}

}  // namespace melko::commands
