// Message handling and drawing of the model.
#include "tui/model.hpp"

#include "tui/handlers.hpp"
#include "tui/playback.hpp"
#include "tui/views.hpp"

namespace melko::tui {
namespace {

term::Cmd NextTick() {
  return term::Tick(std::chrono::seconds(1),
                    [](std::chrono::system_clock::time_point time) { return term::Msg(PlaybackTick{time}); });
}

}  // namespace

const term::Style& DocStyle() {
  static const term::Style style = term::Style().Margin(0, 2).Border(term::DoubleBorder());
  return style;
}

term::Cmd MainModel::Init() { return NextTick(); }

std::pair<MainModel, term::Cmd> MainModel::Update(const term::Msg& msg) const {
  MainModel next = *this;
  term::Cmd cmd = next.Handle(msg);
  return {std::move(next), std::move(cmd)};
}

std::string MainModel::View() const {
  std::string out = DocStyle().Render(list.View()) + "\n";
  if (input.Focused()) out += input.View();
  return out;
}

term::Cmd MainModel::Handle(const term::Msg& msg) {
  // Every message, of whatever kind, first takes what a load handed over and then tests the paging trigger.
  TakeLoadedRows();
  MaybeLoadMore();

  if (const auto* key = msg.As<term::KeyMsg>()) return HandleKey(*key, msg);
  if (msg.Is<PlaybackTick>()) return HandleTick();
  if (const auto* size = msg.As<term::WindowSizeMsg>()) {
    // The line under the frame stays free for the search input.
    list.SetSize(size->width - DocStyle().HorizontalFrameSize(), size->height - DocStyle().VerticalFrameSize() - 1);
    return list.Update(msg);
  }
  if (const auto* mouse = msg.As<term::MouseMsg>()) {
    if (mouse->button == term::MouseButton::kWheelUp) list.CursorUp();
    if (mouse->button == term::MouseButton::kWheelDown) list.CursorDown();
    return list.Update(msg);
  }
  if (msg.Is<term::FrameMsg>()) {
    term::Cmd next = progress.Update(msg);
    if (playing) list.SetStatusMessage(NowPlayingLine(*playing, progress.View(), playbackContext));
    return next;
  }
  return list.Update(msg);
}

term::Cmd MainModel::HandleKey(const term::KeyMsg& key, const term::Msg& msg) {
  const std::string& name = key.name;
  if (name == "ctrl+c") return term::Quit();
  // Copy, seek and volume act whether or not a query is being typed; the character is typed as well.
  if (name == "c") (void)CopyToClipboard();
  if (name == ">" || name == "<") {
    const bool fwd = name == ">";
    runtime->Spawn([&ctx = runtime->TaskContext(), &c = *commands, fwd] { HandleSeek(ctx, c, fwd); });
  }
  if (name == "+" || name == "-") {
    const bool up = name == "+";
    runtime->Spawn([&ctx = runtime->TaskContext(), &c = *commands, up] { HandleVolume(ctx, c, up); });
  }
  if (input.Focused()) {
    auto [searched, cmd] = Typing(key);
    if (searched) mode = mode::kSearch;
    return cmd;
  }
  if (name == "s" || name == "/") input.Focus();
  if (name == "d") {
    mode = mode::kDevices;
    auto rows = DeviceView(*ctx, *commands);
    if (!rows) return term::Quit();
    ReplaceRows(std::move(*rows));
    list.SetStatusMessage("Setting view to devices");
  }
  if (name == "backspace" || name == "esc" || name == "q") {
    auto cmd = GoBack();
    if (!cmd) return term::Quit();
    list.GoToStart();
    return *cmd;
  }
  if (name == "enter" || name == " ") {
    if (Status selected = SelectItem(); !selected) return term::Quit();
  }
  if (name == "ctrl+r") PlayRadio();
  // Also the keys that acted above: the list moves its cursor, opens its filter or toggles its help.
  return list.Update(msg);
}

term::Cmd MainModel::HandleTick() {
  const PlaybackBoard::Snapshot latest = runtime->board->Read();
  if (!latest.playing || !IsPlayingItem(*latest.playing)) return NextTick();
  term::Cmd animate = progress.SetPercent(PlayedFraction(*latest.playing));
  playing = latest.playing;
  playbackContext = latest.context;
  return term::Batch(NextTick(), animate);
}

std::pair<bool, term::Cmd> MainModel::Typing(const term::KeyMsg& key) {
  if (key.name == "enter") {
    const std::string text = input.Value();
    auto found = SearchView(*ctx, *commands, text);
    if (!found) return {false, term::Quit()};
    searchResults = found->results;
    search = text;
    ReplaceRows(std::move(found->rows));
    input.Reset();
    input.Blur();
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

void MainModel::ReplaceRows(Rows rows, bool keep_selection) {
  const int index = list.Index();
  // The rows of a new list would otherwise be filtered by the text typed for the old one, with no key left
  // to drop it: esc goes back.
  if (list.GetFilterState() != term::FilterState::kUnfiltered) list.ResetFilter();
  list.SetItems(std::move(rows));
  if (keep_selection) {
    list.Select(index);
  } else {
    list.GoToStart();
  }
  runtime->paging->NewList();
  paging_armed = true;
}

int MainModel::Position() const { return list.GlobalIndex(); }

const MainItem* MainModel::Selected() const { return AsMainItem(list.SelectedItem()); }

}  // namespace melko::tui
