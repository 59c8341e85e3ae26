// Message handling and drawing of the model.
#include "tui/model.hpp"

#include <malloc.h>

#include "cover/choose.hpp"
#include "term/utf8.hpp"
#include "term/width.hpp"
#include "tui/handlers.hpp"
#include "tui/now_screen.hpp"
#include "tui/playback.hpp"

namespace melko::tui {
namespace {

term::Cmd NextTick() {
  return term::Tick(std::chrono::seconds(1),
                    [](std::chrono::system_clock::time_point time) { return term::Msg(PlaybackTick{time}); });
}

// The keys that move through the list: after them the rows shown may have come near the loaded end.
bool Moves(const term::Msg& msg) { return msg.Is<term::KeyMsg>() || msg.Is<term::MouseMsg>(); }

}  // namespace

const term::Style& DocStyle() {
  static const term::Style style = term::Style().Margin(0, 2).Border(term::DoubleBorder());
  return style;
}

term::Cmd MainModel::Init() { return NextTick(); }

term::Cmd MainModel::Update(const term::Msg& msg) { return Handle(msg); }

std::string MainModel::View() const {
  const std::string content = mode == Mode::kNowPlaying
                                  ? NowPlayingFrame()
                                  : WithSideCover(list.View(), list.Width(), SideBox(), cover.drawn.get());
  std::string out = frame.Render(content) + "\n";
  const std::string margin(static_cast<std::size_t>(frame.HorizontalFrameSize() / 2 - 1), ' ');
  if (input.Focused()) return out + margin + input.View();
  const int room = width > 0 ? width - 2 * static_cast<int>(margin.size()) : 0;
  // A state that could not be refreshed for two polls is shown as old, never with a running clock.
  const std::string stale = StaleLine(playing, std::chrono::steady_clock::now(),
                                      2 * runtime->timing().every + std::chrono::seconds(1), room, stale_look);
  if (!stale.empty()) return out + margin + stale;
  return out + margin + NowPlayingLine(playing, position_ms, progress, room);
}

std::vector<term::Picture> MainModel::Pictures() const {
  const cover::Rendered* drawn = cover.drawn.get();
  if (drawn == nullptr || drawn->image.empty() || input.Focused()) return {};
  const bool now = mode == Mode::kNowPlaying;
  // Where the view leaves the cover's area blank: inside the frame, under the Now playing
  // screen's title and the line after it, or at the top right of the lists.
  const CoverBox box = now ? NowCoverBox(ContentWidth(), list.Height() - 2) : SideBox();
  if (box.columns <= 0 || drawn->columns > box.columns || drawn->rows > box.rows) return {};
  if (now && (!playing.playing || spotify::IsEmpty(playing.playing->item))) return {};
  term::Picture picture;
  picture.x = frame.HorizontalFrameSize() / 2 + (now ? 0 : list.Width() + kSideCoverGap);
  picture.y = frame.VerticalFrameSize() / 2 + (now ? 2 : 0);
  picture.columns = drawn->columns;
  picture.rows = drawn->rows;
  picture.sequence = std::shared_ptr<const std::string>(cover.drawn, &drawn->image);
  return {picture};
}

term::Cmd MainModel::Handle(const term::Msg& msg) {
  // What the background tasks handed back comes first, whatever woke the model.
  std::vector<term::Cmd> cmds;
  for (const term::Msg& posted : runtime->TakePosted()) cmds.push_back(HandlePosted(posted));

  if (const auto* key = msg.As<term::KeyMsg>()) {
    cmds.push_back(HandleKey(*key, msg));
  } else if (msg.Is<PlaybackTick>()) {
    cmds.push_back(HandleTick());
  } else if (const auto* size = msg.As<term::WindowSizeMsg>()) {
    width = size->width;
    height = size->height;
    // The line under the frame is the "Now playing" line, or the search input while it is typed.
    content_width = size->width - frame.HorizontalFrameSize();
    const int content_height = size->height - frame.VerticalFrameSize() - 1;
    // In a wide window the small cover takes a column at the right of the lists.
    const CoverBox side = cover.on() && cover.small ? SideCoverBox(content_width, content_height) : CoverBox{};
    list.SetSize(content_width - (side.columns > 0 ? side.columns + kSideCoverGap : 0), content_height);
    cmds.push_back(list.Update(msg));
  } else if (const auto* mouse = msg.As<term::MouseMsg>()) {
    if (mouse->button == term::MouseButton::kWheelUp) list.CursorUp();
    if (mouse->button == term::MouseButton::kWheelDown) list.CursorDown();
  } else if (!msg.Is<RowsWaiting>()) {
    cmds.push_back(HandlePosted(msg));
  }
  MaybeLoadMore(Moves(msg));
  if (mode == Mode::kNowPlaying) FollowNowPlaying();
  FollowCover();
  Decorate();
  if (quitting_) return term::Quit();
  return term::Batch(std::move(cmds));
}

term::Cmd MainModel::HandleKey(const term::KeyMsg& key, const term::Msg& msg) {
  // A message is read by the next key at the latest.
  status.clear();
  if (confirming && AnswerRemoval(key)) return {};
  const bool typing = input.Focused() || list.SettingFilter();
  const auto action = ActionFor(key, typing);
  if (action) return Act(*action, key, msg);
  if (input.Focused()) return Typing(key).second;
  return list.Update(msg);
}

term::Cmd MainModel::Act(Action action, const term::KeyMsg& key, const term::Msg& msg) {
  switch (action) {
    case Action::kQuit:
      return term::Quit();
    case Action::kSuspend:
      return term::Suspend();
    case Action::kSelect:
      SelectItem();
      return {};
    case Action::kBack:
      // With a filter applied esc drops it and stays in the list.
      if (list.GetFilterState() != term::FilterState::kUnfiltered) return list.Update(msg);
      GoBack();
      return {};
    case Action::kSearch:
      input.Focus();
      return {};
    case Action::kGoToEnd:
      // The last row of the whole list, not only of what is loaded.
      if (listing.more) listing.seek_row = -1;
      return list.Update(msg);
    case Action::kCursorUp:
    case Action::kCursorDown:
    case Action::kPrevPage:
    case Action::kNextPage:
    case Action::kGoToStart:
    case Action::kFilter:
    case Action::kHelp:
      return list.Update(msg);  // the list's own key map holds the same keys
    case Action::kDevices:
      left_at[mode] = Position();
      Open(Mode::kDevices, opened);
      return {};
    case Action::kNowPlaying:
      OpenNowPlaying();
      return {};
    case Action::kRadio:
      PlayRadio();
      return {};
    case Action::kCopy:
      CopyToClipboard();
      return {};
    case Action::kQueue:
      Jump(Mode::kQueue, opened);
      return {};
    case Action::kAddToQueue:
      AddToQueue();
      return {};
    case Action::kAddToPlaylist:
      PickPlaylist();
      return {};
    case Action::kRemoveFromPlaylist:
      AskToRemove();
      return {};
    case Action::kGoToArtist:
    case Action::kGoToAlbum:
      GoTo(action == Action::kGoToArtist);
      return {};
    case Action::kGoToPlaying:
      GoToPlaying();
      return {};
    case Action::kSort:
    case Action::kReverseSort:
      CycleSort(action == Action::kReverseSort);
      return {};
    case Action::kPlayPause:
      Control("play or pause", [](gctx::Context& c, Commands& ops) { return ops.TogglePlay(c); });
      return {};
    case Action::kNext:
      Control("skip", [](gctx::Context& c, Commands& ops) { return ops.Next(c, 1); });
      return {};
    case Action::kPrevious:
      Control("go back a track", [](gctx::Context& c, Commands& ops) { return ops.Previous(c); });
      return {};
    case Action::kSeekForward:
    case Action::kSeekBack: {
      const bool fwd = action == Action::kSeekForward;
      Control("seek", [fwd](gctx::Context& c, Commands& ops) { return ops.Seek(c, fwd); });
      return {};
    }
    case Action::kVolumeUp:
    case Action::kVolumeDown: {
      const int step = action == Action::kVolumeUp ? 10 : -10;
      Control("change the volume", [step](gctx::Context& c, Commands& ops) { return ops.ChangeVolume(c, step); });
      return {};
    }
    case Action::kShuffle:
      Control("change shuffle", [](gctx::Context& c, Commands& ops) { return ops.Shuffle(c); });
      return {};
    case Action::kRepeat:
      Control("change repeat", [](gctx::Context& c, Commands& ops) { return ops.Repeat(c); });
      return {};
    case Action::kLike:
      Control("like the track", [](gctx::Context& c, Commands& ops) { return ops.Like(c); });
      SetStatus("Saving the playing track to your library");
      return {};
  }
  (void)key;
  return {};
}

term::Cmd MainModel::HandleTick() {
  const auto now = std::chrono::steady_clock::now();
  playing = runtime->board->Read();
  position_ms = PositionAt(playing, now);
  if (!status.empty() && now >= status_until) status.clear();
  if (give_back_memory) {
    give_back_memory = false;
    malloc_trim(0);
  }
  if (listing.unloaded && !opening.mode && now >= opening.retry_at) Open(mode, opened);
  return NextTick();
}

term::Cmd MainModel::HandlePosted(const term::Msg& msg) {
  if (const auto* loaded = msg.As<ScreenLoaded>()) {
    if (loaded->load != opening.load) return {};  // the user has asked for another screen since
    opening.mode.reset();
    if (!loaded->page) {
      Fail("open " + std::string(ModeName(loaded->mode)), loaded->page.error());
      // The start screen has nothing to go back to: it is asked for again in a while.
      if (listing.unloaded) opening.retry_at = std::chrono::steady_clock::now() + kStatusLasts;
      return {};
    }
    ShowList(loaded->mode, loaded->opened, *loaded->page, loaded->select);
    if (!loaded->page->problem.empty()) {
      SetStatus("Some of the library could not be loaded: " + loaded->page->problem);
    } else if (!loaded->status.empty()) {
      SetStatus(loaded->status);
    }
    return {};
  }
  if (const auto* page = msg.As<PageLoaded>()) {
    if (page->list != listing.serial) return {};  // for a list that has been replaced
    TakeLoaded(*page);
    return {};
  }
  if (const auto* drawn = msg.As<CoverDrawn>()) {
    TakeCover(cover, *drawn);
    return {};
  }
  if (const auto* failed = msg.As<ActionFailed>()) {
    Fail(failed->what, failed->error);
    return {};
  }
  if (const auto* done = msg.As<ActionDone>()) {
    SetStatus(done->message);
    return {};
  }
  if (const auto* asked = msg.As<RemovalAsked>()) {
    if (asked->list == listing.serial && !opening.mode) confirming = *asked;
    return {};
  }
  if (const auto* removed = msg.As<RemovalDone>()) {
    TakeRemoval(*removed);
    return {};
  }
  if (const auto* copied = msg.As<CopyDone>()) {
    if (copied->status) {
      SetStatus("Copied link to " + copied->name);
      return {};
    }
    // No clipboard program took it: the terminal's own clipboard is the last way left.
    SetStatus("Copied link to " + copied->name + " through the terminal (" + copied->status.error().message() + ")");
    return term::SetClipboard(copied->link);
  }
  if (const auto* checked = msg.As<DevicesChecked>()) {
    if (checked->active) return {};
    // Only the start screen gives way; a screen the user opened meanwhile stays.
    if (opening.load <= 1 && mode != Mode::kDevices) {
      Open(Mode::kDevices, opened, std::nullopt, "No device is active: choose one to play on");
    } else {
      SetStatus("No device is active: press d to choose one");
    }
    return {};
  }
  if (const auto* refused = msg.As<LoginRefused>()) {
    Fail("sign in", refused->error);
    return {};
  }
  return {};
}

void MainModel::SetStatus(std::string message) {
  status = std::move(message);
  status_until = std::chrono::steady_clock::now() + kStatusLasts;
}

void MainModel::Fail(const std::string& what, const Error& error) {
  if (commands::isLoginGone(error)) {
    runtime->EndWith(error);
    quitting_ = true;
    return;
  }
  SetStatus(ReadableFailure(what, error));
}

void MainModel::Control(std::string what, std::function<Status(gctx::Context&, Commands&)> control) {
  std::shared_ptr<Runtime> rt = runtime;
  runtime->Spawn([rt, &ops = *commands, what = std::move(what), control = std::move(control)] {
    if (Status done = control(rt->TaskContext(), ops); !done) rt->Post(ActionFailed{what, done.error()});
    rt->PollSoon();
  });
}

void MainModel::Decorate() {
  std::string title = ScreenTitle(mode, opened, listing.total);
  if (opening.mode && !listing.unloaded) {
    // The list on screen read again (after a change to it) is loading, not opening.
    const std::string next = ScreenTitle(*opening.mode, opening.with, std::nullopt);
    title += next == ScreenTitle(mode, opened, std::nullopt) ? " · loading…" : " · opening " + next + "…";
  }
  if (listing.unloaded) title += " · loading…";
  if (listing.loading) title += " · loading…";
  if (sorting.Active()) {
    title += std::string(" · by ") + std::string(SortName(sorting.order)) + (sorting.reversed ? ", reversed" : "");
    // A sorted list that is not all there yet says so while the rest comes.
    if (listing.more) title += " (" + std::to_string(listing.paged) + " loaded so far)";
  }
  // Both hold names from the service: drawn printable, so that no name can restyle or break the screen.
  list.SetTitle(term::Printable(title));
  list.SetStatusMessage(term::Printable(confirming ? RemovalQuestion(*confirming) : status));
  const std::string track = playing.playing ? PlayingTrackId(*playing.playing) : "";
  if (track.empty()) {
    list.SetMarker(nullptr);
  } else {
    list.SetMarker([track](const term::Item& item) {
      const MainItem* row = item.As<MainItem>();
      return row != nullptr && row->ID == track;
    });
  }
}

std::pair<bool, term::Cmd> MainModel::Typing(const term::KeyMsg& key) {
  if (picking && picking->naming) {
    TypeName(key);
    return {false, term::Cmd()};
  }
  if (key.name == "enter") {
    const std::string text = input.Value();
    input.Reset();
    input.Blur();
    if (text.empty()) {
      SetStatus("Type what to search for, then enter");
      return {false, term::Cmd()};
    }
    Opened with = opened;
    with.search = text;
    with.searchResults = nullptr;  // a search typed is asked anew
    Open(Mode::kSearch, std::move(with));
    return {true, term::Cmd()};
  }
  if (key.name == "esc") {
    input.Reset();
    input.Blur();
    return {false, term::Cmd()};
  }
  (void)input.Update(key);
  return {false, term::Cmd()};
}

void MainModel::OpenNowPlaying() {
  if (mode == Mode::kNowPlaying || opening.mode == Mode::kNowPlaying) return;
  now_back = mode;
  left_at[mode] = Position();
  now_track = playing.playing ? PlayingTrackId(*playing.playing) : "";
  Open(Mode::kNowPlaying, opened);
}

void MainModel::FollowNowPlaying() {
  // Another track: the tracks after it are asked for again.
  const std::string track = playing.playing ? PlayingTrackId(*playing.playing) : "";
  if (track != now_track && !opening.mode) {
    now_track = track;
    Open(Mode::kNowPlaying, opened, std::nullopt);
  }
}

int MainModel::ContentWidth() const { return content_width > 0 ? content_width : list.Width(); }

CoverBox MainModel::SideBox() const {
  if (!cover.on() || !cover.small) return {};
  return SideCoverBox(ContentWidth(), list.Height());
}

void MainModel::FollowCover() {
  const CoverBox box = mode == Mode::kNowPlaying ? NowCoverBox(ContentWidth(), list.Height() - 2) : SideBox();
  std::optional<CoverWanted> wanted;
  if (box.columns > 0) {
    if (auto url = cover::ChooseImage(PlayingImages(playing), cover::PixelsFor(box.columns, box.rows)))
      wanted = CoverWanted{*url, box.columns, box.rows};
  }
  WantCover(cover, runtime, *commands, std::move(wanted));
}

std::string MainModel::NowPlayingFrame() const {
  const int w = ContentWidth();
  const int h = list.Height();
  if (w <= 0 || h <= 0) return "";
  std::string title = term::Style().Bold().Render("Now playing");
  if (!status.empty()) title += "  " + term::Printable(status);
  NowScreen screen;
  screen.playing = &playing;
  screen.position_ms = position_ms;
  screen.bar = &progress;
  screen.next = &list.Items();
  screen.cover = cover.drawn.get();
  screen.cover_note = cover.note;
  screen.covers_on = cover.on();
  return term::PadRight(term::Truncate(title, w), w) + "\n" + std::string(static_cast<std::size_t>(w), ' ') + "\n" +
         NowPlayingView(screen, w, h - 2);
}

int MainModel::Position() const {
  const int at = list.GlobalIndex();
  if (at < 0 || listing.places.empty()) return at;
  return listing.places[static_cast<std::size_t>(at)];
}

const MainItem* MainModel::Selected() const { return AsMainItem(list.SelectedItem()); }

}  // namespace melko::tui
