#include "tui/keys.hpp"

#include <algorithm>

namespace melko::tui {

const std::vector<KeyRow>& KeyTable() {
  using A = Action;
  static const std::vector<KeyRow> table = {
      {{"enter", " "}, A::kSelect, "enter", "open/play", false, true},
      {{"esc", "backspace"}, A::kBack, "esc", "back", false, true},
      {{"s"}, A::kSearch, "s", "search", false, true},
      {{"p"}, A::kPlayPause, "p", "play/pause", false, false},
      {{"n"}, A::kNext, "n", "next track", false, false},
      {{"b"}, A::kPrevious, "b", "previous track", false, false},
      {{">"}, A::kSeekForward, ">", "seek forward", false, false},
      {{"<"}, A::kSeekBack, "<", "seek backward", false, false},
      {{"+", "="}, A::kVolumeUp, "+", "volume up", false, false},
      {{"-"}, A::kVolumeDown, "-", "volume down", false, false},
      {{"S"}, A::kShuffle, "S", "shuffle", false, false},
      {{"R"}, A::kRepeat, "R", "repeat", false, false},
      {{"L"}, A::kLike, "L", "like track", false, false},
      {{"ctrl+r"}, A::kRadio, "ctrl+r", "start radio", false, false},
      {{"c"}, A::kCopy, "c", "copy link", false, false},
      {{"d"}, A::kDevices, "d", "select device", false, false},
      {{"i"}, A::kNowPlaying, "i", "now playing", false, false},
      {{"q"}, A::kQuit, "q", "quit", false, true},
      {{"ctrl+c"}, A::kQuit, "ctrl+c", "quit", true, false},
      {{"ctrl+z"}, A::kSuspend, "ctrl+z", "suspend", true, false},
  };
  return table;
}

std::optional<Action> ActionFor(const term::KeyMsg& key, bool typing) {
  for (const KeyRow& row : KeyTable()) {
    if (typing && !row.while_typing) continue;
    if (std::find(row.keys.begin(), row.keys.end(), key.name) != row.keys.end()) return row.action;
  }
  return std::nullopt;
}

namespace {

std::vector<term::KeyBinding> Help(bool short_only) {
  std::vector<term::KeyBinding> out;
  for (const KeyRow& row : KeyTable()) {
    if (row.help_key.empty() || (short_only && !row.short_help)) continue;
    out.push_back(term::Binding(row.keys, row.help_key, row.help));
  }
  return out;
}

}  // namespace

std::vector<term::KeyBinding> ShortHelpKeys() { return Help(true); }

std::vector<term::KeyBinding> FullHelpKeys() { return Help(false); }

}  // namespace melko::tui
