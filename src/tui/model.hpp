// The interface's one model: a list of rows in a double frame, the search input under it, and the
// "Now playing" line with its progress bar in the list's status message.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "base/error.hpp"
#include "commands/commands.hpp"
#include "gctx/context.hpp"
#include "spotify/records/album.hpp"
#include "spotify/records/artist.hpp"
#include "spotify/records/player.hpp"
#include "spotify/records/playlist.hpp"
#include "term/term.hpp"
#include "tui/main_item.hpp"
#include "tui/mode.hpp"
#include "tui/runtime.hpp"

namespace melko::tui {

using commands::Commands;

// The one-second timer that moves the progress bar.
struct PlaybackTick {
  std::chrono::system_clock::time_point time;  // when it fired; nobody reads it
};

// Sent by a load when its rows wait to be taken, so that they show without waiting for the next key or tick.
struct RowsWaiting {};

// The frame around the whole screen: 2 columns of margin left and right and a double-line border.
const term::Style& DocStyle();

// Rows per load: lists are fetched 50 entries at a time.
inline constexpr int kPageSize = 50;

// A plain value: Update takes the current model and gives the next one. What it shares with its background
// tasks (the poller's record, paging's counter and hand-over) lives in the runtime that all copies share.
struct MainModel {
  term::List list;                                           // rows, cursor, pages, title, status, help
  term::TextInput input;                                     // the search query while it is typed
  gctx::Context* ctx = nullptr;                              // the run context
  Commands* commands = nullptr;                              // the operations
  Mode mode;                                                 // which list is shown
  spotify::SimplifiedPlaylist playlist;                      // the playlist opened last
  spotify::SimplifiedArtist artist;                          // the artist opened last
  spotify::SimplifiedAlbum album;                            // the album opened last
  std::shared_ptr<const SearchResults> searchResults;        // the pages of the last search
  term::ProgressBar progress;                                // the playback position
  std::shared_ptr<const spotify::CurrentlyPlaying> playing;  // what the "Now playing" line shows
  std::string playbackContext;                               // the context name at the end of that line
  std::string search;                                        // the text of the last search
  std::shared_ptr<Runtime> runtime;                          // poller, tasks, paging
  bool paging_armed = true;  // false after a load started, until the trigger stops holding or the list changes

  // The first command: the first one-second tick.
  term::Cmd Init();
  // The next model and its command for `msg`.
  std::pair<MainModel, term::Cmd> Update(const term::Msg& msg) const;
  // The frame with the list in it, a line break, and the search input while it has focus.
  std::string View() const;

  // A key while the search input has focus; true when a search was run (and succeeded).
  std::pair<bool, term::Cmd> Typing(const term::KeyMsg& key);
  // Opens or plays the selected row, by mode; an error ends the interface.
  Status SelectItem();
  // Goes back one list, by mode; the quit command from the main menu. An error ends the interface.
  Result<term::Cmd> GoBack();
  // Starts the radio that fits the selected row.
  void PlayRadio();
  // Copies the selected row's Spotify link to the clipboard; always succeeds.
  Status CopyToClipboard();

  // Puts newly built rows in the list: the selection goes to the first row (unless `keep_selection`), a
  // filter is dropped, and paging starts again from the first page.
  void ReplaceRows(Rows rows, bool keep_selection = false);
  // The position of the selected row in the list, or -1 when there is none. With a filter applied this is
  // still the row's place among all rows, so that playing starts at the track the user sees selected.
  int Position() const;
  // The row under the cursor, or nullptr.
  const MainItem* Selected() const;

 private:
  term::Cmd Handle(const term::Msg& msg);
  term::Cmd HandleKey(const term::KeyMsg& key, const term::Msg& msg);
  term::Cmd HandleTick();
  // Takes rows a load has handed over.
  void TakeLoadedRows();
  // Starts a load when the selection has reached the first row of the second-to-last screen page.
  void MaybeLoadMore();
  // Opens `next`: sets the mode, then builds its rows; on error the list stays as it was.
  Status Open(const Mode& next, Result<Rows> rows);
};

// What tests and the program may choose about a model.
struct InitOptions {
  ClipboardWriter clipboard;  // how "c" writes the clipboard; unset: the system clipboard
  bool poll_playback = true;  // start the playback poller
};

// Builds the model for the start mode ("main", "tracks", "devices"; any other gives an empty list) with the
// first rows loaded and the poller started. Fails only when the first view fails.
Result<MainModel> InitMain(gctx::Context& ctx, Commands& commands, const Mode& mode, InitOptions options = {});

}  // namespace melko::tui
