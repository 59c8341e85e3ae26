// The interface's keys as one table: which keys do what, how the help describes them, and whether they
// act while a search or a filter is typed. Both the key handling and the help read it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "term/key_binding.hpp"
#include "term/msg.hpp"

namespace melko::tui {

enum class Action {
  kSelect,       // open the row, or play from it
  kBack,         // back one list
  kSearch,       // open the search input
  kDevices,      // the device list
  kNowPlaying,   // the Now playing screen
  kPlayPause,    // play or pause
  kNext,         // next track
  kPrevious,     // previous track
  kSeekForward,  // seek forward
  kSeekBack,     // seek back
  kVolumeUp,     // volume up by 10
  kVolumeDown,   // volume down by 10
  kShuffle,      // shuffle on or off
  kRepeat,       // repeat off, context, track
  kLike,         // save the playing track
  kRadio,        // a radio from the row
  kCopy,         // copy the row's link
  kQuit,         // end the interface
  kSuspend,      // ctrl+z: back to the shell until fg
};

struct KeyRow {
  std::vector<std::string> keys;  // key names (see term::KeyMsg)
  Action action;
  std::string help_key;  // how the help writes the keys; "" leaves the row out of the help
  std::string help;      // what the help says it does
  bool while_typing;     // acts while a search or filter is typed (only keys that type nothing)
  bool short_help;       // in the one-line help too, not only the full one
};

// Every key of the interface beyond the list's own (cursor, pages, filter "/", help "?").
const std::vector<KeyRow>& KeyTable();

// The action of `key`, or nullopt; while `typing`, only the rows that act while typing count.
std::optional<Action> ActionFor(const term::KeyMsg& key, bool typing);

// The entries of the one-line help, in table order.
std::vector<term::KeyBinding> ShortHelpKeys();
// The entries of the full help, in table order.
std::vector<term::KeyBinding> FullHelpKeys();

}  // namespace melko::tui
