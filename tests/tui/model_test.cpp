// The model driven by messages without a terminal: the order of the key tests, the search input, the
// window size, the drawing and the "Now playing" line.
#include <gtest/gtest.h>

#include <algorithm>

#include "tui/keys.hpp"
#include "tui/playback.hpp"
#include "tui/tui_fixture.hpp"

namespace melko::tui_testing {
namespace {

using tui::MainModel;

// One active device at volume 50, a paused album at 0:30 (so positions stand still), three saved tracks
// and one playlist.
emulator::WorldSetup SmallLibrary() {
  // The tests below depend on these numbers: three saved tracks make three rows, and a main menu
  // of two rows, "Saved Tracks" and "Road Trip", follows from there being no saved albums or
  // followed artists asked for here.
  emulator::WorldSetup s = OneDevice();
  s.saved_tracks = 3;
  s.playlists = {{.name = "Road Trip", .description = "Windows down", .tracks = 5}};
  emulator::PlaybackSetup p;
  p.context_uri = "spotify:album:" + emulator::Catalogue::Standard().albums()[0].id;
  // The seek test counts from here: 30000 ms plus or minus 5000 gives the 35000 and 25000 it
  // expects. Were the player running, the position would drift between the setup and the key
  // press.
  p.progress_ms = 30000;
  p.is_playing = false;
  s.playback = p;
  return s;
}

// Searching backwards from position 0 can match at the very start and nowhere else, so this is a
// starts-with test. A prefix without its query string therefore counts the request whatever its
// parameters are.
int Count(const std::vector<std::string>& calls, const std::string& prefix) {
  return static_cast<int>(
      std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

class TuiModel : public ::testing::Test {
 protected:
  // The world has to be in place before a test builds its model. A fatal failure in SetUp makes
  // gtest skip the test body, so no test runs against a half-built library.
  void SetUp() override { ASSERT_TRUE(account.emu().Apply(SmallLibrary()).ok()); }
  // gtest builds a new fixture for each test, so requests, faults and clipboard texts do not carry
  // over from one test to the next.
  TuiAccount account;
};

TEST_F(TuiModel, StartsWithTheMainMenuInAFrame) {
  MainModel model = account.Model();
  EXPECT_EQ(ModeOf(model), "main");
  EXPECT_EQ(Names(model), (std::vector<std::string>{"Saved Tracks", "Road Trip"}));
  EXPECT_EQ(model.list.Title(), "MELKO");
  EXPECT_EQ(model.list.Width(), 94) << "100 columns less the frame's 6";
  EXPECT_EQ(model.list.Height(), 27) << "30 lines less the frame's 2 and the line under it";

  const std::string screen = Screen(model);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The comparison is <= so that the text after the last line break is kept too, even when it is
  // empty. For "a\nb" the pieces start at 0 and 2; then find gives npos, min turns that into the
  // size 3, and start becomes 4, which ends the loop.
  while (start <= screen.size()) {
    const std::size_t end = std::min(screen.find('\n', start), screen.size());
    lines.push_back(screen.substr(start, end - start));
    start = end + 1;
  }
  // The frame takes 29 lines: the top border, 27 list lines and the bottom border at index 28.
  // This must be fatal, since lines[28] is read below.
  ASSERT_GE(lines.size(), 29u);
  // Two blanks, a corner, 94 bars and a corner make 98 columns. The whole first line is compared,
  // so a trailing blank or a style code in it would fail the test.
  std::string top = "  ╔";
  for (int i = 0; i < 94; ++i) top += "═";
  EXPECT_EQ(lines[0], top + "╗");
  EXPECT_EQ(lines[28].rfind("  ╚", 0), 0u) << screen;
  EXPECT_NE(lines[1].find("MELKO"), std::string::npos);
  EXPECT_NE(screen.find("Saved Tracks"), std::string::npos);
  EXPECT_NE(screen.find("3 saved songs"), std::string::npos);
  EXPECT_NE(screen.find("Windows down"), std::string::npos);
  EXPECT_NE(screen.find("esc back • s search"), std::string::npos) << "the one-line help";
  EXPECT_EQ(screen.find("Search: "), std::string::npos) << "no input line without focus";
}

TEST_F(TuiModel, OtherWindowSizes) {
  struct Case {
    int width, height, list_width, list_height;
  };
  // The list gets the width less 6 and the height less 3, but not less than 0: 7 by 4 leaves 1 by
  // 1, while 3 by 2 would give -3 and -1 and is held at 0 by 0.
  for (const Case c : {Case{100, 30, 94, 27}, Case{80, 24, 74, 21}, Case{7, 4, 1, 1}, Case{3, 2, 0, 0}}) {
    MainModel model = account.Model("main", c.width, c.height);
    EXPECT_EQ(model.list.Width(), c.list_width) << c.width;
    EXPECT_EQ(model.list.Height(), c.list_height) << c.height;
  }
}

TEST_F(TuiModel, TheHelpComesFromTheKeyTable) {
  // The expected help text is one unbroken string, so the window has to be wide enough to show it
  // without a cut or a line break; 200 columns leave room for it.
  MainModel wide = account.Model("main", 200, 30);
  std::string screen = Screen(wide, 200, 30);
  EXPECT_NE(screen.find("↑/k up • ↓/j down • / filter • enter open/play • esc back • s search • q quit • ? more"),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("ctrl+shift+c"), std::string::npos) << "no key has that name";

  Press(wide, "?");
  screen = Screen(wide, 200, 30);
  for (const tui::KeyRow& row : tui::KeyTable()) {
    // A row without a help key has no entry in the help, so there is nothing to look for.
    if (row.help_key.empty()) continue;
    // Full help is in aligned columns: the key, blanks, the description.
    bool found = false;
    // A short key followed by a blank can turn up elsewhere first, as the "s " at the end of
    // "Saved Tracks " does for the key "s". The search therefore goes on from match to match until
    // one is followed by the right description.
    for (std::size_t at = screen.find(row.help_key + " "); at != std::string::npos && !found;
         at = screen.find(row.help_key + " ", at + 1)) {
      // The search starts right behind the key, so it steps over however many blanks the column is
      // padded with.
      const std::size_t text = screen.find_first_not_of(' ', at + row.help_key.size());
      // The npos test must come first, because compare throws std::out_of_range when its start
      // lies past the end. Comparing help.size() characters lets further columns follow on the
      // same line.
      found = text != std::string::npos && screen.compare(text, row.help.size(), row.help) == 0;
    }
    EXPECT_TRUE(found) << row.help << "\n" << screen;
  }
  // While the list's filter is typed, neither list shows; once it is cancelled they come back.
  MainModel filtering = account.Model("main", 200, 30);
  Press(filtering, "/");
  ASSERT_TRUE(filtering.list.SettingFilter());
  EXPECT_EQ(Screen(filtering, 200, 30).find("s search"), std::string::npos);
  Press(filtering, "esc");
  EXPECT_FALSE(filtering.list.SettingFilter());
  EXPECT_NE(Screen(filtering, 200, 30).find("s search"), std::string::npos);
}

TEST_F(TuiModel, KeysOfTheTable) {
  struct Case {
    std::string key;
    bool quits;
    std::string mode_after;  // starting in "tracks"
    bool input_focused;      // the search input has focus afterwards
    bool filtering;          // the list's filter is being typed afterwards
    std::string request;     // a request the key sends, "" for none
    std::string selected;    // the selected row afterwards ("" = unchanged from the second row)
  };
  // The name is known only at run time, so the table writes "first" for it and the loop below puts
  // this value in its place.
  const std::string first_track = emulator::Catalogue::Standard().FindTrack(account.emu().SavedTrackIds()[0])->name;
  // The cases share one emulator that is not set back in between, so volume, position and play
  // state move on from case to case. The requests are therefore given without their values; the
  // exact steps are tested in SeekAndVolumeStepsReachTheService. The alt cases show that a
  // modifier makes a different key: "alt+q" must not quit.
  const Case cases[] = {
      {"ctrl+c", true, "tracks", false, false, "", ""},
      {"q", true, "tracks", false, false, "", ""},
      {">", false, "tracks", false, false, "PUT /me/player/seek", ""},
      {"<", false, "tracks", false, false, "PUT /me/player/seek", ""},
      {"+", false, "tracks", false, false, "PUT /me/player/volume", ""},
      {"-", false, "tracks", false, false, "PUT /me/player/volume", ""},
      {"p", false, "tracks", false, false, "PUT /me/player/play", ""},
      {"n", false, "tracks", false, false, "POST /me/player/next", ""},
      {"b", false, "tracks", false, false, "POST /me/player/previous", ""},
      {"S", false, "tracks", false, false, "PUT /me/player/shuffle", ""},
      {"R", false, "tracks", false, false, "PUT /me/player/repeat", ""},
      {"s", false, "tracks", true, false, "", ""},
      {"/", false, "tracks", false, true, "", ""},
      {"d", false, "devices", false, false, "GET /me/player/devices", "Kitchen"},
      {"esc", false, "main", false, false, "GET /me/tracks", "Saved Tracks"},
      {"backspace", false, "main", false, false, "GET /me/tracks", "Saved Tracks"},
      {"k", false, "tracks", false, false, "", "first"},
      {"alt+c", false, "tracks", false, false, "", ""},
      {"alt+q", false, "tracks", false, false, "", ""},
      {"alt+>", false, "tracks", false, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // A new model per case keeps the mode, the input's focus and the filter left by the previous
    // key out of this one.
    MainModel model = account.Model("tracks");
    // Starting on the second of three rows leaves room to move up, so that "k" has a visible
    // effect.
    Press(model, "j");
    const std::string before = SelectedName(model);
    // Requests logged while the model was set up have to go first, or the cases that expect none
    // could fail because of them.
    account.ClearRequests();
    const term::Cmd cmd = Press(model, c.key);
    EXPECT_EQ(IsQuit(cmd), c.quits);
    EXPECT_EQ(ModeOf(model), c.mode_after);
    EXPECT_EQ(model.input.Focused(), c.input_focused);
    EXPECT_EQ(model.list.SettingFilter(), c.filtering);
    const auto calls = account.Calls();
    if (c.request.empty()) {
      EXPECT_TRUE(calls.empty()) << ::testing::PrintToString(calls);
    } else {
      // At least one rather than exactly one, because a key may ask for more: going back to the
      // main menu reloads several parts of the library.
      EXPECT_GE(Count(calls, c.request), 1) << ::testing::PrintToString(calls);
    }
    if (c.selected.empty()) {
      EXPECT_EQ(SelectedName(model), before);
    } else if (c.selected == "first") {
      EXPECT_EQ(SelectedName(model), first_track) << "the list's own key moved the cursor";
    } else {
      EXPECT_EQ(SelectedName(model), c.selected);
    }
    EXPECT_TRUE(account.clipboard().Texts().empty()) << "nothing here copies";
  }
}

TEST_F(TuiModel, SeekAndVolumeStepsReachTheService) {
  // The model is built once, outside the loop, while the emulator is set back inside it. The
  // expected values hold only if a step is counted from the service's current state: from a
  // remembered 35000, "<" would ask for 30000 instead of 25000.
  MainModel model = account.Model("tracks");
  struct Case {
    const char* key;
    const char* request;
  };
  const Case cases[] = {{">", "PUT /me/player/seek?position_ms=35000"},
                        {"<", "PUT /me/player/seek?position_ms=25000"},
                        {"+", "PUT /me/player/volume?volume_percent=60"},
                        {"-", "PUT /me/player/volume?volume_percent=40"}};
  for (const Case& c : cases) {
    // The emulator is set back each time, so every press starts from 0:30 and volume 50.
    ASSERT_TRUE(account.emu().Apply(SmallLibrary()).ok());
    account.ClearRequests();
    Press(model, c.key);
    const auto calls = account.Calls();
    EXPECT_EQ(Count(calls, c.request), 1) << c.key;
  }
}

TEST_F(TuiModel, EnterAndSpaceOpenTheSelectedRow) {
  for (const char* key : {"enter", " "}) {
    // The key leaves the main menu, so the second key needs a model of its own.
    MainModel model = account.Model();
    EXPECT_FALSE(IsQuit(Press(model, key)));
    EXPECT_EQ(ModeOf(model), "tracks") << key;
    EXPECT_EQ(model.list.Items().size(), 3u);
  }
}

TEST_F(TuiModel, OnTheMainMenuOnlyTheQuitKeysQuit) {
  MainModel model = account.Model();
  for (const char* key : {"esc", "backspace"}) {
    EXPECT_FALSE(IsQuit(Press(model, key))) << key;
    EXPECT_EQ(ModeOf(model), "main");
  }
  // IsQuit looks at the returned command and nothing is shut down here, so the same model can take
  // the second quit key as well.
  EXPECT_TRUE(IsQuit(Press(model, "q")));
  EXPECT_TRUE(IsQuit(Press(model, "ctrl+c")));
}

TEST_F(TuiModel, WhileASearchIsTypedEveryPrintableKeyIsText) {
  MainModel model = account.Model();
  Press(model, "j");
  ASSERT_EQ(SelectedName(model), "Road Trip");
  Press(model, "s");
  ASSERT_TRUE(model.input.Focused());
  account.ClearRequests();
  // The text is made up largely of keys that act on the list elsewhere. If one got through, the
  // checks below would show it: "d" or the blank would change the mode, and "p" or "+" would send
  // a request.
  const std::string text = "Artist - Song + Remix c<>dsqpnbSRL/ ";
  TypeText(model, text);
  EXPECT_EQ(model.input.Value(), text);
  EXPECT_EQ(ModeOf(model), "main");
  EXPECT_TRUE(account.Calls().empty()) << ::testing::PrintToString(account.Calls());
  EXPECT_TRUE(account.clipboard().Texts().empty());
  EXPECT_FALSE(IsQuit(Press(model, "ctrl+r")));
  EXPECT_EQ(model.input.Value(), text) << "ctrl+r is no character";
  EXPECT_TRUE(IsQuit(Press(model, "ctrl+c"))) << "ctrl+c quits from the input too";
}

TEST_F(TuiModel, TheFilterIsNotTheSearch) {
  MainModel model = account.Model("tracks");
  const std::string first = Names(model)[0];
  account.ClearRequests();
  Press(model, "/");
  EXPECT_FALSE(model.input.Focused());
  // The two extra characters are the volume keys, which would send a request if the filter let
  // them through. They also spoil the match, so they are deleted again before the filter is
  // applied.
  TypeText(model, first + "+-");
  EXPECT_TRUE(account.Calls().empty()) << "+ and - are text in the filter too: "
                                       << ::testing::PrintToString(account.Calls());
  TypeText(model, "");
  // Outside the filter backspace leads back to the main menu; here it must edit the text. Two
  // presses remove "+-" and leave the exact track name, which matches one row of the three.
  Press(model, "backspace");
  Press(model, "backspace");
  Press(model, "enter");
  EXPECT_EQ(model.list.GetFilterState(), term::FilterState::kFilterApplied);
  EXPECT_EQ(model.list.VisibleCount(), 1);
  EXPECT_EQ(ModeOf(model), "tracks");
  // esc drops the filter and stays in the list.
  Press(model, "esc");
  // Without a filter the same key leaves "tracks" for the main menu, so the mode check below shows
  // that the filter takes esc first.
  EXPECT_EQ(model.list.GetFilterState(), term::FilterState::kUnfiltered);
  EXPECT_EQ(ModeOf(model), "tracks");
  EXPECT_EQ(model.list.VisibleCount(), 3);
}

TEST_F(TuiModel, EscLeavesTheSearchInput) {
  MainModel model = account.Model();
  Press(model, "j");
  Press(model, "s");
  TypeText(model, "abc");
  const term::Cmd cmd = Press(model, "esc");
  EXPECT_FALSE(IsQuit(cmd));
  EXPECT_FALSE(model.input.Focused());
  EXPECT_EQ(model.input.Value(), "");
  EXPECT_EQ(ModeOf(model), "main");
  EXPECT_EQ(SelectedName(model), "Road Trip") << "the list stays as it was";
}

TEST_F(TuiModel, EnterRunsTheSearch) {
  const std::string artist = emulator::Catalogue::Standard().artists()[0].name;
  MainModel model = account.Model("tracks");
  Press(model, "s");
  TypeText(model, artist);
  // This has to be looked at before enter, since the input line is drawn only while the input has
  // focus.
  EXPECT_NE(Screen(model).find("Search: " + artist), std::string::npos) << "the input under the frame";
  account.ClearRequests();
  EXPECT_FALSE(IsQuit(Press(model, "enter")));
  EXPECT_EQ(ModeOf(model), "search");
  EXPECT_EQ(model.list.Title(), "Search: " + artist);
  EXPECT_EQ(model.opened.search, artist);
  EXPECT_FALSE(model.input.Focused());
  EXPECT_EQ(model.input.Value(), "");
  EXPECT_EQ(Names(model), (std::vector<std::string>{"Tracks", "Albums", "Artists", "Playlists"}));
  EXPECT_EQ(model.list.Index(), 0);
  // The pointer is followed on the next line, so a missing result must end the test here.
  ASSERT_NE(model.opened.searchResults, nullptr);
  EXPECT_FALSE(model.opened.searchResults->Artists->items.empty());
  const auto calls = account.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].rfind("GET /search?", 0), 0u) << calls[0];
}

TEST_F(TuiModel, FailuresShowInTheStatusLineAndTheListStays) {
  MainModel model = account.Model();
  Press(model, "s");
  TypeText(model, "x");
  // Faults are registered under the full path with "/v1", while the strings from Calls() leave
  // that part out.
  account.emu().AddFault("GET", "/v1/search", emulator::Fault::ServerError(500));
  EXPECT_FALSE(IsQuit(Press(model, "enter")));
  EXPECT_EQ(ModeOf(model), "main");
  EXPECT_EQ(model.list.StatusMessage().rfind("Cannot open search: ", 0), 0u) << model.list.StatusMessage();

  account.emu().AddFault("GET", "/v1/me/player/devices", emulator::Fault::ServerError(500));
  // That "d" is taken as a command shows that the failed search has given up the input's focus;
  // otherwise it would be typed as text. The new message then replaces the one about the search.
  EXPECT_FALSE(IsQuit(Press(model, "d")));
  EXPECT_EQ(ModeOf(model), "main");
  EXPECT_EQ(model.list.StatusMessage().rfind("Cannot open devices: ", 0), 0u) << model.list.StatusMessage();
  // The next key takes the message away.
  Press(model, "j");
  EXPECT_EQ(model.list.StatusMessage(), "");
}

TEST_F(TuiModel, RefusalsReadInPlainWords) {
  emulator::WorldSetup s = SmallLibrary();
  (*s.devices)[0].supports_volume = false;
  // SetUp has already applied the plain library. This second Apply must come before the model is
  // built and the key is pressed, so that both see the changed device.
  ASSERT_TRUE(account.emu().Apply(s).ok());
  MainModel model = account.Model();
  Press(model, "+");
  EXPECT_EQ(model.list.StatusMessage(), "Cannot change the volume: this device cannot change its volume");
}

TEST_F(TuiModel, DeviceKeyFromAnyList) {
  MainModel model = account.Model();
  Press(model, "enter");
  Press(model, "j");
  Press(model, "d");
  EXPECT_EQ(ModeOf(model), "devices");
  EXPECT_EQ(Names(model), (std::vector<std::string>{"Kitchen"}));
  EXPECT_EQ(model.list.Title(), "Devices · 1");
}

TEST_F(TuiModel, MouseWheelMovesTheCursor) {
  MainModel model = account.Model("tracks");
  Send(model, term::MouseMsg{.button = term::MouseButton::kWheelDown});
  Send(model, term::MouseMsg{.button = term::MouseButton::kWheelDown});
  // The cursor starts at 0, so two steps down reach index 2, the last of the three rows, and one
  // step up gives 1.
  EXPECT_EQ(model.list.Index(), 2);
  Send(model, term::MouseMsg{.button = term::MouseButton::kWheelUp});
  EXPECT_EQ(model.list.Index(), 1);
}

TEST_F(TuiModel, CtrlZSuspends) {
  MainModel model = account.Model();
  const term::Cmd cmd = Press(model, "ctrl+z");
  const auto msgs = term::RunNow(cmd);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_TRUE(msgs[0].Is<term::SuspendMsg>());
}

// The tick picks up what the poller published: the line under the frame, the playing track marked.
TEST_F(TuiModel, NowPlayingLineAndMark) {
  MainModel model = account.Model("tracks");
  // The second saved track is also row 1 of the list, so this id and the name taken from
  // Names(model)[1] below belong to the same track.
  const std::string id = account.emu().SavedTrackIds()[1];
  auto state = std::make_shared<spotify::PlaybackState>();
  spotify::Track track;
  track.name = Names(model)[1];
  track.id = id;
  // Times are rounded to the nearest second: 200400 ms is shown as 3m20s, and the progress of
  // 61500 ms, which is 61.5 s, as 1m2s.
  track.duration_ms = 200400;
  track.artists = std::vector<spotify::SimplifiedArtist>{{.name = "Ada"}};
  state->item = track;
  state->progress_ms = 61500;
  state->is_playing = false;
  // Publishing alone does not change the model. It takes over the snapshot when the tick below
  // arrives, so the two must stay in this order.
  model.runtime->board->Publish(
      {.playing = state, .context = "Road Trip", .fetched = std::chrono::steady_clock::now()});
  const term::Cmd tick = Send(model, tui::PlaybackTick{});
  EXPECT_EQ(tick.kind(), term::Cmd::Kind::kTick) << "no animation: the clock moves the bar";
  const std::string screen = Screen(model);
  EXPECT_NE(screen.find("⏸ Paused: " + track.name + " by Ada"), std::string::npos) << screen;
  EXPECT_NE(screen.find("1m2s/3m20s"), std::string::npos) << screen;
  EXPECT_NE(screen.find("♪ " + track.name), std::string::npos) << "the playing track is marked\n" << screen;
}

TEST_F(TuiModel, NothingPublishedKeepsTheTicksGoing) {
  MainModel model = account.Model();
  const term::Cmd tick = Send(model, tui::PlaybackTick{});
  // The answer to a tick is the next tick. If it were left out while nothing is published, the
  // line would stop updating for good.
  EXPECT_EQ(tick.kind(), term::Cmd::Kind::kTick);
  EXPECT_EQ(model.playing.playing, nullptr);
  EXPECT_EQ(model.Init().kind(), term::Cmd::Kind::kTick);
  // Before the first answer the line says it is loading, not that nothing plays.
  EXPECT_NE(Screen(model).find("loading"), std::string::npos);
  EXPECT_EQ(Screen(model).find("Nothing playing"), std::string::npos);
  // A snapshot without a playback state is an answer that says nothing plays. That differs from
  // having no snapshot yet, which the screen shows as loading.
  tui::PlaybackBoard::Snapshot nothing;
  nothing.fetched = std::chrono::steady_clock::now();
  model.runtime->board->Publish(nothing);
  Send(model, tui::PlaybackTick{});
  EXPECT_NE(Screen(model).find("Nothing playing"), std::string::npos);
}

}  // namespace
}  // namespace melko::tui_testing

namespace melko::tui_testing {
namespace {

TEST(TuiHostileNames, ControlAndBidiCharactersNeverReachTheScreen) {
  TuiAccount account;
  emulator::WorldSetup s = OneDevice();
  // ESC, BEL, a C1 CSI, bidi overrides and isolates, and a line break, in a name and a description.
  const std::string hostile =
      "A\x1b[31mB\x07"
      "C\xc2\x9b"
      "1mD\u202eE\u2066F\u2069G\u200fH\r\nI";
  // The literal above is split after \x07 and \x9b because a hex escape swallows the hex digits
  // behind it: the "C" and the "1" would become part of the escapes.
  s.playlists = {{.name = hostile, .description = hostile, .tracks = 1}};
  ASSERT_TRUE(account.emu().Apply(s).ok());
  MainModel model = account.Model();
  const std::string screen = Screen(model);
  // The whole screen is searched, so the ESC check also relies on Screen giving text without style
  // codes. The C1 character is looked for as its two UTF-8 bytes.
  for (const char* bad : {"\x1b", "\x07", "\xc2\x9b", "\u202e", "\u2066", "\u2069", "\u200f", "\r"})
    EXPECT_EQ(screen.find(bad), std::string::npos) << "a raw control reached the screen";
  // One line stays one line, and every line of the frame ends at its border.
  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= screen.size();) {
    const std::size_t end = std::min(screen.find('\n', start), screen.size());
    lines.push_back(screen.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_GE(lines.size(), 29u);
  for (std::size_t i = 0; i < 29; ++i) {
    // StringWidth counts columns, not bytes; the border characters take three bytes each in UTF-8.
    // The 98 columns are the two blanks on the left, two borders and the 94 between them.
    EXPECT_EQ(term::StringWidth(lines[i]), 100 - 2) << lines[i];
  }
}

}  // namespace
}  // namespace melko::tui_testing
