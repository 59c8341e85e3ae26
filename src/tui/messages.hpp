// The messages of the interface: its timer, and what its background tasks hand back to the UI thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "tui/screens.hpp"

namespace melko::tui {

// The one-second timer that moves the clock of the "Now playing" line.
struct PlaybackTick {
  std::chrono::system_clock::time_point time;  // when it fired; nobody reads it
};

// Sent when a task has posted something, so that it shows without waiting for the next key or tick.
struct RowsWaiting {};

// The first page of a screen, loaded for opening it (or the failure).
struct ScreenLoaded {
  std::uint64_t load = 0;     // which opening it answers; older ones are dropped
  Mode mode;                  // the screen opened
  Opened opened;              // what it was opened with
  Result<Page> page;          // its first rows
  std::optional<int> select;  // the row to put the cursor on (going back: the row left)
  std::string status;         // the status message to show once it is open
};

// A further page of the list on screen (or the failure).
struct PageLoaded {
  std::uint64_t list = 0;  // the list it belongs to; a replaced list drops it
  int offset = 0;          // its first entry's place in the list
  Result<Page> page;
};

// A background action failed; its error goes to the status line.
struct ActionFailed {
  std::string what;  // "play", "volume", ...
  Error error;
};

// A background action succeeded and has something to say.
struct ActionDone {
  std::string message;
};

// A track of the open playlist may be removed from it: the user is asked first.
struct RemovalAsked {
  std::uint64_t list = 0;   // the list it was asked in; another list drops it
  std::string playlist_id;  // the playlist
  std::string playlist;     // its name
  std::string uri;          // the entry's track or episode
  std::string track;        // its name
  int position = 0;         // the entry's place in the playlist, from 0
};

// What the status line asks while a removal waits: "Remove "X" from "Y"? y removes it, ...".
std::string RemovalQuestion(const RemovalAsked& asked);

// An entry was removed from a playlist at the service.
struct RemovalDone {
  std::uint64_t list = 0;  // the list it was removed from
  int position = 0;        // the entry's place there
};

// The clipboard programs were tried for a copy.
struct CopyDone {
  std::string name;  // the row's name
  std::string link;  // what was copied
  Status status;     // failure: none of the programs took it
};

// Whether the service named an active device, asked at the start.
struct DevicesChecked {
  bool active = false;
};

// The login can no longer be refreshed: the interface ends with this error.
struct LoginRefused {
  Error error;
};

}  // namespace melko::tui
