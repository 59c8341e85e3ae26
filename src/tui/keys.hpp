// The interface's keys as one table: which keys do what, how the help describes them, and whether they
// act while a search or a filter is typed. The key handling, the help and the list's own key map all read
// it; interface.yml can bind its actions to other keys before the interface starts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "term/key_binding.hpp"
#include "term/list.hpp"
#include "term/msg.hpp"

namespace melko::tui {

enum class Action {
  kSelect,              // open the row, or play from it
  kBack,                // back one list
  kSearch,              // open the search input
  kDevices,             // the device list
  kNowPlaying,          // the Now playing screen
  kPlayPause,           // play or pause
  kNext,                // next track
  kPrevious,            // previous track
  kSeekForward,         // seek forward
  kSeekBack,            // seek back
  kVolumeUp,            // volume up by 10
  kVolumeDown,          // volume down by 10
  kShuffle,             // shuffle on or off
  kRepeat,              // repeat off, context, track
  kLike,                // save the playing track
  kRadio,               // a radio from the row
  kCopy,                // copy the row's link
  kQueue,               // the queue screen
  kAddToQueue,          // add the row (a track, album or playlist) to the queue
  kAddToPlaylist,       // add the selected (or playing) track to a playlist chosen from a picker
  kRemoveFromPlaylist,  // remove the selected track from the open playlist, once confirmed
  kGoToArtist,          // open the selected or playing track's artist
  kGoToAlbum,           // open its album
  kGoToPlaying,         // the cursor to the playing track
  kSort,                // the next sort order of a track list
  kReverseSort,         // the sort order reversed
  kQuit,                // end the interface
  kSuspend,             // ctrl+z: back to the shell until fg
  // The list's own moves: the keys reach the list, which acts on them.
  kCursorUp,
  kCursorDown,
  kPrevPage,
  kNextPage,
  kGoToStart,
  kGoToEnd,
  kFilter,
  kHelp,
};

struct KeyRow {
  std::string name;               // how interface.yml names the action ("next", "cursor_down")
  std::vector<std::string> keys;  // key names (see term::KeyMsg)
  Action action;
  std::string help_key;  // how the help writes the keys; "" leaves the row out of the help
  std::string help;      // what the help says it does
  bool while_typing;     // acts while a search or filter is typed (only keys that type nothing)
  bool short_help;       // in the one-line help too, not only the full one
  // The list's own moves: the entry of the list's key map these keys go to (the list draws their help).
  term::KeyBinding term::ListKeyMap::*list_key = nullptr;
};

// Every key of the interface, the list's own moves included, as melko comes.
const std::vector<KeyRow>& DefaultKeyTable();
// The table in force: the defaults, or what interface.yml made of them.
const std::vector<KeyRow>& KeyTable();
// Puts `table` in force; called once, before the interface starts.
void UseKeyTable(std::vector<KeyRow> table);
// The list widget's key map from the table in force.
term::ListKeyMap ListKeys();
// How the help writes a row's keys: "↑/k", "space", "ctrl+r".
std::string HelpKeyText(const std::vector<std::string>& keys);

// The action of `key`, or nullopt; while `typing`, only the rows that act while typing count.
std::optional<Action> ActionFor(const term::KeyMsg& key, bool typing);

// The entries of the one-line help, in table order.
std::vector<term::KeyBinding> ShortHelpKeys();
// The entries of the full help, in table order.
std::vector<term::KeyBinding> FullHelpKeys();

}  // namespace melko::tui
