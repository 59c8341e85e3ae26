/*
 * Turns pressed keys into actions, and the same table of rows into the list's key map and the
 * help. The table is the built-in one until UseKeyTable puts another in force, and ActionFor,
 * ListKeys and the help functions read it through KeyTable at each call. A map or help list made
 * earlier does not follow a later change and has to be built again.
 */
#include "tui/keys.hpp"

#include <algorithm>
#include <memory>

namespace melko::tui {
namespace {

// Holds the replacement table, the one piece of state here that changes; null means that the
// defaults apply. As a static inside a function it is built on first use, whatever the order in
// which other globals are set up.
std::unique_ptr<const std::vector<KeyRow>>& InForce() {
  static std::unique_ptr<const std::vector<KeyRow>> table;
  return table;
}

}  // namespace

const std::vector<KeyRow>& DefaultKeyTable() {
  using A = Action;
  using L = term::ListKeyMap;
  // Row order matters: ActionFor takes the first row that holds the key, the help lists follow
  // this order, and a replacement table is compared with this one position by position.
  static const std::vector<KeyRow> table = {
      {"select", {"enter", " "}, A::kSelect, "enter", "open/play", false, true},
      {"back", {"esc", "backspace"}, A::kBack, "esc", "back", false, true},
      {"search", {"s"}, A::kSearch, "s", "search", false, true},
      {"play_pause", {"p"}, A::kPlayPause, "p", "play/pause", false, false},
      {"next", {"n"}, A::kNext, "n", "next track", false, false},
      {"previous", {"b"}, A::kPrevious, "b", "previous track", false, false},
      {"seek_forward", {">"}, A::kSeekForward, ">", "seek forward", false, false},
      {"seek_back", {"<"}, A::kSeekBack, "<", "seek backward", false, false},
      {"volume_up", {"+", "="}, A::kVolumeUp, "+", "volume up", false, false},
      {"volume_down", {"-"}, A::kVolumeDown, "-", "volume down", false, false},
      {"shuffle", {"S"}, A::kShuffle, "S", "shuffle", false, false},
      {"repeat", {"R"}, A::kRepeat, "R", "repeat", false, false},
      {"like", {"L"}, A::kLike, "L", "like track", false, false},
      {"radio", {"ctrl+r"}, A::kRadio, "ctrl+r", "start radio", false, false},
      {"copy_link", {"c"}, A::kCopy, "c", "copy link", false, false},
      {"queue", {"u"}, A::kQueue, "u", "queue", false, false},
      {"add_to_queue", {"a"}, A::kAddToQueue, "a", "add to queue", false, false},
      {"add_to_playlist", {"P"}, A::kAddToPlaylist, "P", "add to playlist", false, false},
      {"remove_from_playlist", {"x"}, A::kRemoveFromPlaylist, "x", "remove from playlist", false, false},
      {"go_to_artist", {"A"}, A::kGoToArtist, "A", "go to artist", false, false},
      {"go_to_album", {"B"}, A::kGoToAlbum, "B", "go to album", false, false},
      {"go_to_playing", {"."}, A::kGoToPlaying, ".", "go to playing", false, false},
      {"sort", {"o"}, A::kSort, "o", "sort", false, false},
      {"reverse_sort", {"O"}, A::kReverseSort, "O", "reverse sort", false, false},
      {"devices", {"d"}, A::kDevices, "d", "select device", false, false},
      {"now_playing", {"i"}, A::kNowPlaying, "i", "now playing", false, false},
      {"quit", {"q"}, A::kQuit, "q", "quit", false, true},
      {"force_quit", {"ctrl+c"}, A::kQuit, "ctrl+c", "quit", true, false},
      {"suspend", {"ctrl+z"}, A::kSuspend, "ctrl+z", "suspend", true, false},
      // The list's own: their help is the list's.
      {"cursor_up", {"up", "k"}, A::kCursorUp, "", "", false, false, &L::cursor_up},
      {"cursor_down", {"down", "j"}, A::kCursorDown, "", "", false, false, &L::cursor_down},
      {"prev_page", {"left", "h", "pgup"}, A::kPrevPage, "", "", false, false, &L::prev_page},
      {"next_page", {"right", "l", "pgdown"}, A::kNextPage, "", "", false, false, &L::next_page},
      {"go_to_start", {"home", "g"}, A::kGoToStart, "", "", false, false, &L::go_to_start},
      {"go_to_end", {"end", "G"}, A::kGoToEnd, "", "", false, false, &L::go_to_end},
      {"filter", {"/"}, A::kFilter, "", "", false, false, &L::filter},
      {"help", {"?"}, A::kHelp, "", "", false, false, &L::show_full_help},
  };
  return table;
}

const std::vector<KeyRow>& KeyTable() {
  const auto& table = InForce();
  return table ? *table : DefaultKeyTable();
}

// Replacing a table frees the one put in force before, so a reference got from KeyTable must not
// be kept across this call. The new table is used whole: a row it lacks is not filled in from the
// defaults.
void UseKeyTable(std::vector<KeyRow> table) {
  InForce() = std::make_unique<const std::vector<KeyRow>>(std::move(table));
}

// Joins the keys with slashes, writing some names shorter: "left", "h", "pgup" become "←/h/pgup",
// and "enter" with a blank becomes "enter/space". No keys give an empty text.
std::string HelpKeyText(const std::vector<std::string>& keys) {
  std::string out;
  for (const std::string& key : keys) {
    std::string shown = key;
    if (key == " ") shown = "space";
    if (key == "up") shown = "↑";
    if (key == "down") shown = "↓";
    if (key == "left") shown = "←";
    if (key == "right") shown = "→";
    if (key == "pgdown") shown = "pgdn";
    out += (out.empty() ? "" : "/") + shown;
  }
  return out;
}

// Starts from the list's own key map and overwrites just the bindings that rows point to, so a
// binding without a row keeps the list's keys.
term::ListKeyMap ListKeys() {
  term::ListKeyMap map;
  const std::vector<KeyRow>& table = KeyTable();
  const std::vector<KeyRow>& defaults = DefaultKeyTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const KeyRow& row = table[i];
    // Rows without a list binding are left to ActionFor and the help functions.
    if (row.list_key == nullptr) continue;
    // The row names its binding by a pointer to a member of the map, so one loop serves them all.
    term::KeyBinding& binding = map.*row.list_key;
    // The help keeps its own way of writing the keys melko comes with.
    if (i >= defaults.size() || defaults[i].keys != row.keys) binding.help_key = HelpKeyText(row.keys);
    binding.keys = row.keys;
    // The keys that open the full help also close it, so both bindings have to change together.
    // This comes after the help text above is settled, as it copies it.
    if (row.action == Action::kHelp) {
      map.close_full_help.keys = row.keys;
      map.close_full_help.help_key = binding.help_key;
    }
  }
  // A filter applied is dropped by the keys that go back.
  for (const KeyRow& row : table)
    if (row.action == Action::kBack) map.clear_filter.keys = row.keys;
  return map;
}

// Names are compared whole and by case, so "s" searches while "S" shuffles. If two rows share a
// key, the earlier one wins; nullopt means that no row applies.
std::optional<Action> ActionFor(const term::KeyMsg& key, bool typing) {
  for (const KeyRow& row : KeyTable()) {
    // Passing over the unmarked rows lets a key bound only there give nullopt, so that the caller
    // can treat it as text.
    if (typing && !row.while_typing) continue;
    if (std::find(row.keys.begin(), row.keys.end(), key.name) != row.keys.end()) return row.action;
  }
  return std::nullopt;
}

namespace {

// Builds both help lists; the short one is the full one without the rows not marked for it.
std::vector<term::KeyBinding> Help(bool short_only) {
  std::vector<term::KeyBinding> out;
  const std::vector<KeyRow>& defaults = DefaultKeyTable();
  const std::vector<KeyRow>& table = KeyTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const KeyRow& row = table[i];
    // A row whose keys were all taken away has nothing to press and is left out.
    if (row.help_key.empty() || row.keys.empty() || (short_only && !row.short_help)) continue;
    // A row in its default state shows its chosen help text, a changed one all its keys: volume up
    // answers to "+" and "=" but shows "+", while next track bound to "n" and "f" shows "n/f". A
    // row that has moved to another position usually counts as changed too, which alters only the
    // wording.
    const bool rebound = i >= defaults.size() || defaults[i].keys != row.keys;
    out.push_back(term::Binding(row.keys, rebound ? HelpKeyText(row.keys) : row.help_key, row.help));
  }
  return out;
}

}  // namespace

std::vector<term::KeyBinding> ShortHelpKeys() { return Help(true); }

std::vector<term::KeyBinding> FullHelpKeys() { return Help(false); }

}  // namespace melko::tui
