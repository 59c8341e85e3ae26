// The interface's one model: a list of rows in a double frame, with the "Now playing" line (or the search
// input while a search is typed) under it.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/error.hpp"
#include "commands/commands.hpp"
#include "gctx/context.hpp"
#include "term/term.hpp"
#include "tui/cover_view.hpp"
#include "tui/keys.hpp"
#include "tui/main_item.hpp"
#include "tui/messages.hpp"
#include "tui/now_screen.hpp"
#include "tui/runtime.hpp"
#include "tui/screens.hpp"
#include "tui/settings.hpp"

namespace melko::tui {

using commands::Commands;

// The frame around the whole screen: 2 columns of margin left and right and a double-line border.
const term::Style& DocStyle();

// Rows per load: lists are fetched 50 entries at a time.
inline constexpr int kPageSize = 50;

// How long a status message stays when no key replaces it.
inline constexpr std::chrono::seconds kStatusLasts{5};

// A plain value: Update takes the current model and gives the next one. What it shares with its background
// tasks (the poller's board, the posted results) lives in the runtime that all copies share.
struct MainModel {
  term::List list;                   // rows, cursor, pages, title, status, help
  term::TextInput input;             // the search query while it is typed
  gctx::Context* ctx = nullptr;      // the run context
  Commands* commands = nullptr;      // the operations
  Mode mode = Mode::kMain;           // which list is shown
  Opened opened;                     // what was opened last
  term::ProgressBar progress;        // how the playback position is drawn
  PlaybackBoard::Snapshot playing;   // what the "Now playing" line shows
  std::int64_t position_ms = 0;      // where playback stands, by the local clock
  std::shared_ptr<Runtime> runtime;  // poller, tasks, posted results
  int width = 0;                     // the terminal's size
  int height = 0;
  term::Style frame = DocStyle();                  // the frame around the list
  term::Style stale_look = term::Style().Faint();  // the line of a state that could not be refreshed

  // The list on screen, beyond its rows.
  struct Listing {
    std::uint64_t serial = 0;           // counts the lists shown; a load for another is dropped
    std::optional<std::int64_t> total;  // entries in the whole list, when the service said
    bool more = false;                  // further pages wait at the service
    std::optional<std::string> after;   // their cursor, for a list paged by cursor
    int paged = 0;                      // entries of the paged query among the rows
    bool loading = false;               // a further page is being fetched
    bool failed = false;                // the last page failed; tried again on the next move
    std::optional<int> seek_row;        // a row wanted beyond the loaded end (G, going back)
    bool unloaded = false;              // the start screen before its first rows came; tried again
    std::vector<term::Item> arrival;    // while sorted: the rows in the service's order
    std::vector<int> places;            // while sorted: each row's place in that order
    int in_flight = 0;                  // pages asked for and not come yet
    int asked = 0;                      // entries asked for so far, while the whole list is fetched
    std::map<int, Page> early;          // pages come before one in front of them, by their first entry
    std::vector<term::Item> batch;      // rows come while the whole list is fetched, not in the list yet
  } listing;

  // A screen being opened: its rows are fetched in the background.
  struct Opening {
    std::uint64_t load = 0;                          // counts the openings; an older answer is dropped
    std::optional<Mode> mode;                        // what is being opened, while it is
    Opened with;                                     // what it is opened with (its name is in the title meanwhile)
    std::chrono::steady_clock::time_point retry_at;  // the start screen failed: when it is asked again
  } opening;

  // The row that was selected when each screen was left for one below it, so that back returns there.
  std::map<Mode, int> left_at;

  // The Now playing screen: where back leads from it, and the track its next tracks were read for.
  Mode now_back = Mode::kMain;
  std::string now_track;
  // The cover it shows, there or (small, in a wide window) beside the lists.
  CoverState cover;
  // The cells inside the frame across, the small cover's column included.
  int content_width = 0;

  // A screen reached by a jump (go to artist or album, the queue): back from it returns where it was left.
  struct JumpBack {
    Mode to;
    Mode from;
    Opened opened;
    int select = 0;
  };
  std::optional<JumpBack> jumped;

  // The playlist picker: the track it adds, where it returns, and whether a new playlist's name is typed.
  struct Picking {
    std::string uri;
    std::string name;
    JumpBack back;
    bool naming = false;
  };
  std::optional<Picking> picking;
  // The removal the user is asked to confirm.
  std::optional<RemovalAsked> confirming;

  // How a track list is ordered.
  struct Sorting {
    SortOrder order = SortOrder::kService;
    bool reversed = false;
    bool Active() const { return order != SortOrder::kService || reversed; }
  } sorting;

  // A long list was left: what it took is given back to the system at the next tick.
  bool give_back_memory = false;

  // The status message and when it goes.
  std::string status;
  std::chrono::steady_clock::time_point status_until;

  // The first command: the first one-second tick.
  term::Cmd Init();
  // Takes in `msg`, in place (a copy of the model would copy every row of a long list), and gives
  // the command it asks for.
  term::Cmd Update(const term::Msg& msg);
  // The frame with the list in it, a line break, and the search input while it has focus, else the
  // "Now playing" line.
  std::string View() const;
  // The cover as a picture the terminal draws itself over the view's blanks (kitty, sixel, iTerm),
  // when one is shown so.
  std::vector<term::Picture> Pictures() const;

  // A key while the search input has focus; true when a search was started.
  std::pair<bool, term::Cmd> Typing(const term::KeyMsg& key);
  // Opens or plays the selected row, by mode.
  void SelectItem();
  // Goes back one list, by mode; on the main menu it does nothing.
  void GoBack();
  // Starts the radio that fits the selected row.
  void PlayRadio();
  // Copies the selected row's Spotify link to the clipboard (in the background).
  void CopyToClipboard();
  // Adds the selected track, album or playlist to the queue (in the background).
  void AddToQueue();
  // Opens the playlist picker for the selected track, or the playing one.
  void PickPlaylist();
  // The picker's choice: the track goes to that playlist, or (none) the name of a new one is asked for.
  void AddToChosen(const std::optional<spotify::SimplifiedPlaylist>& playlist);
  // Asks to remove the selected track from the open playlist, when it is one the user may change.
  void AskToRemove();
  // Opens the artist (or the album) of the selected track, or of the playing one.
  void GoTo(bool artist);
  // Puts the cursor on the playing track.
  void GoToPlaying();
  // The next sort order of a track list, or (with `reverse`) the same order reversed.
  void CycleSort(bool reverse);
  // Opens `next` as a jump: back from it returns to the row the user is on.
  void Jump(Mode next, Opened with);

  // Opens `next` with `with`: its first page is fetched in the background, and the list changes once it
  // is there. A failure leaves the list as it was and says so in the status line.
  void Open(Mode next, Opened with, std::optional<int> select = std::nullopt, std::string message = "");
  // Shows a new list from its first page, the cursor on `select` (the first row without one).
  void ShowList(Mode next, Opened with, Page page, std::optional<int> select);
  // Asks in the background whether a device is active; with none, the device list is opened, unless the
  // user has opened something else meanwhile.
  void CheckDevices();
  // Sets the status message for a few seconds.
  void SetStatus(std::string message);
  // The position of the selected row in the list, or -1 when there is none. With a filter applied this is
  // still the row's place among all rows, so that playing starts at the track the user sees selected.
  int Position() const;
  // The row under the cursor, or nullptr.
  const MainItem* Selected() const;

 private:
  term::Cmd Handle(const term::Msg& msg);
  term::Cmd HandleKey(const term::KeyMsg& key, const term::Msg& msg);
  term::Cmd Act(Action action, const term::KeyMsg& key, const term::Msg& msg);
  term::Cmd HandleTick();
  term::Cmd HandlePosted(const term::Msg& msg);
  // Starts a load when the rows shown have come within a page of the loaded end.
  void MaybeLoadMore(bool moved);
  // A further page came (or failed): taken in order, a page that came early kept until its turn.
  void TakeLoaded(const PageLoaded& loaded);
  // Asks for the page at `at` in the background.
  void AskPage(const PageAt& at);
  // Puts a further page after the rows.
  void TakePage(Page page);
  // Puts the rows held back while the whole list was fetched into the list.
  void FlushBatch();
  // Runs a player control in the background; its failure comes back to the status line, and the
  // playback state is asked for again at once after it.
  void Control(std::string what, std::function<Status(gctx::Context&, Commands&)> control);
  // A key while a removal waits for its answer: y removes, any other key keeps the track. False when the
  // key should still do what it does (the quit keys).
  bool AnswerRemoval(const term::KeyMsg& key);
  // A key while the name of a new playlist is typed.
  void TypeName(const term::KeyMsg& key);
  // Adds the picked track to playlist `id` (or to a new playlist called `new_name`), then returns to the
  // screen the picker was opened from.
  void FinishPick(std::string id, std::string name, std::string new_name);
  // Takes an entry out of the rows after the service removed it.
  void TakeRemoval(const RemovalDone& done);
  // Orders the rows by `sorting` (the service's order when it is off).
  void ApplySort();
  // Says what went wrong; a login that can no longer be refreshed ends the interface instead.
  void Fail(const std::string& what, const Error& error);
  // The title line and the playing-track mark, from the state of the model.
  void Decorate();
  // Opens the Now playing screen, which goes back to the screen it was opened from.
  void OpenNowPlaying();
  // On the Now playing screen: asks for the next tracks again once another track plays.
  void FollowNowPlaying();
  // Asks for the playing item's cover at the size the screen gives it (none: no cover).
  void FollowCover();
  int ContentWidth() const;
  // The small cover's cells beside the lists (0 x 0: none).
  CoverBox SideBox() const;
  // The Now playing screen inside the frame.
  std::string NowPlayingFrame() const;

  bool quitting_ = false;
};

// What tests and the program may choose about a model.
struct InitOptions {
  ClipboardWriter clipboard;                   // how "c" writes the clipboard; unset: the system clipboard
  bool poll_playback = true;                   // start the playback poller
  PollTiming poll_timing;                      // how often it asks
  bool check_devices = false;                  // open the device list when no device is active
  bool no_color = false;                       // NO_COLOR: no colours, only the text styles that carry meaning
  std::map<std::string, ElementStyle> styles;  // interface.yml's colours and text styles
  std::optional<cover::CoverOutput> covers;    // how covers are drawn; unset: from the environment and terminal
  std::optional<bool> small_cover;             // the small cover beside the lists; unset: from the environment
};

// Builds the model for the start mode ("main", "tracks", "devices"; any other gives an empty main menu) and
// starts the poller. The first rows are fetched in the background; the model shows "Loading…" until they
// come. Fails only on a MELKO_COVERS or MELKO_SMALL_COVER it does not know.
Result<MainModel> InitMain(gctx::Context& ctx, Commands& commands, const std::string& mode, InitOptions options = {});

}  // namespace melko::tui
