// The model driven by messages without a terminal: the order of the key tests, the search input, the
// window size, the drawing and the "Now playing" line.
#include <gtest/gtest.h>

#include <algorithm>

#include "tui/playback.hpp"
#include "tui/tui_fixture.hpp"

namespace melko::tui_testing {
namespace {

using tui::MainModel;

// One active device at volume 50, a paused album at 0:30 (so positions stand still), three saved tracks
// and one playlist.
emulator::WorldSetup SmallLibrary() {
  emulator::WorldSetup s = OneDevice();
  s.saved_tracks = 3;
  s.playlists = {{.name = "Road Trip", .description = "Windows down", .tracks = 5}};
  emulator::PlaybackSetup p;
  p.context_uri = "spotify:album:" + emulator::Catalogue::Standard().albums()[0].id;
  p.progress_ms = 30000;
  p.is_playing = false;
  s.playback = p;
  return s;
}

int Count(const std::vector<std::string>& calls, const std::string& prefix) {
  return static_cast<int>(
      std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

class TuiModel : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(account.emu().Apply(SmallLibrary()).ok()); }
  TuiAccount account;
};

TEST_F(TuiModel, StartsWithTheMainMenuInAFrame) {
  MainModel model = account.Model();
  EXPECT_EQ(model.mode, "main");
  EXPECT_EQ(Names(model), (std::vector<std::string>{"Saved Tracks", "Road Trip"}));
  EXPECT_EQ(model.list.Title(), "MELKO");
  EXPECT_EQ(model.list.Width(), 94) << "100 columns less the frame's 6";
  EXPECT_EQ(model.list.Height(), 27) << "30 lines less the frame's 2 and the search input's line";

  const std::string screen = Screen(model);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= screen.size()) {
    const std::size_t end = std::min(screen.find('\n', start), screen.size());
    lines.push_back(screen.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_GE(lines.size(), 29u);
  std::string top = "  ╔";
  for (int i = 0; i < 94; ++i) top += "═";
  EXPECT_EQ(lines[0], top + "╗");
  EXPECT_EQ(lines[28].rfind("  ╚", 0), 0u) << screen;
  EXPECT_NE(lines[1].find("MELKO"), std::string::npos);
  EXPECT_NE(screen.find("Saved Tracks"), std::string::npos);
  EXPECT_NE(screen.find("3 saved songs"), std::string::npos);
  EXPECT_NE(screen.find("Windows down"), std::string::npos);
  EXPECT_NE(screen.find("esc back • s search"), std::string::npos) << "the one-line help";
  EXPECT_EQ(screen.find("Search..."), std::string::npos) << "no input line without focus";
}

TEST_F(TuiModel, OtherWindowSizes) {
  struct Case {
    int width, height, list_width, list_height;
  };
  for (const Case c : {Case{100, 30, 94, 27}, Case{80, 24, 74, 21}, Case{7, 4, 1, 1}, Case{3, 2, 0, 0}}) {
    MainModel model = account.Model("main", c.width, c.height);
    EXPECT_EQ(model.list.Width(), c.list_width) << c.width;
    EXPECT_EQ(model.list.Height(), c.list_height) << c.height;
  }
}

TEST_F(TuiModel, TheHelpLines) {
  // The one-line help, wide enough for all of it: the list's own entries, then melko's, then the toggle.
  MainModel wide = account.Model("main", 200, 30);
  std::string screen = Screen(wide, 200, 30);
  EXPECT_NE(screen.find("↑/k up • ↓/j down • / filter • esc back • s search • ctrl+c quit • ctrl+r start radio • "
                        "ctrl+shift+c copy url • d select device • ? more"),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("seek forward"), std::string::npos) << "seek and volume are in the full help only";
  EXPECT_EQ(screen.find("q quit"), std::string::npos) << "the list's own quit entries are off";

  Press(wide, "?");
  screen = Screen(wide, 200, 30);
  for (const char* entry : {"back", "search", "seek forward", "seek backward", "volume up", "volume down",
                            "start radio", "copy url", "select device", "close help"})
    EXPECT_NE(screen.find(entry), std::string::npos) << entry << "\n" << screen;

  // While the list's filter is typed, neither list shows; once it is cancelled they come back.
  MainModel filtering = account.Model("main", 200, 30);
  Press(filtering, "/");
  Press(filtering, "esc");  // leaves the search input that "/" also focused
  ASSERT_TRUE(filtering.list.SettingFilter());
  screen = Screen(filtering, 200, 30);
  EXPECT_EQ(screen.find("select device"), std::string::npos) << screen;
  filtering.list.ResetFilter();
  EXPECT_NE(Screen(filtering, 200, 30).find("select device"), std::string::npos);
}

TEST_F(TuiModel, KeysWithoutSearchFocus) {
  struct Case {
    std::string key;
    bool quits;
    std::string mode_after;  // starting in "tracks"
    bool input_focused;      // the search input has focus afterwards
    std::string status;      // the status message afterwards
    int seeks, volumes;      // PUT requests sent by the background tasks
    std::string selected;    // the selected row afterwards ("" = unchanged from the second row)
  };
  const std::string first_track = emulator::Catalogue::Standard().FindTrack(account.emu().SavedTrackIds()[0])->name;
  const Case cases[] = {
      {"ctrl+c", true, "tracks", false, "", 0, 0, ""},
      {">", false, "tracks", false, "", 1, 0, ""},
      {"<", false, "tracks", false, "", 1, 0, ""},
      {"+", false, "tracks", false, "", 0, 1, ""},
      {"-", false, "tracks", false, "", 0, 1, ""},
      {"s", false, "tracks", true, "", 0, 0, ""},
      {"/", false, "tracks", true, "", 0, 0, ""},
      {"d", false, "devices", false, "Setting view to devices", 0, 0, "Kitchen"},
      {"esc", false, "main", false, "", 0, 0, "Saved Tracks"},
      {"q", false, "main", false, "", 0, 0, "Saved Tracks"},
      {"backspace", false, "main", false, "", 0, 0, "Saved Tracks"},
      {"ctrl+r", false, "tracks", false, "", 0, 0, ""},
      {"k", false, "tracks", false, "", 0, 0, "first"},
      {"alt+c", false, "tracks", false, "", 0, 0, ""},
      {"alt+d", false, "tracks", false, "", 0, 0, ""},
      {"alt+q", false, "tracks", false, "", 0, 0, ""},
      {"alt+>", false, "tracks", false, "", 0, 0, ""},
      {"alt+ctrl+c", false, "tracks", false, "", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    MainModel model = account.Model("tracks");
    Press(model, "j");
    const std::string before = SelectedName(model);
    account.ClearRequests();
    const term::Cmd cmd = Press(model, c.key);
    model.runtime->WaitForTasks();
    EXPECT_EQ(IsQuit(cmd), c.quits);
    EXPECT_EQ(model.mode, c.mode_after);
    EXPECT_EQ(model.input.Focused(), c.input_focused);
    if (c.key != "ctrl+r") {
      EXPECT_EQ(model.list.StatusMessage(), c.status);
    }
    const auto calls = account.Calls();
    EXPECT_EQ(Count(calls, "PUT /me/player/seek"), c.seeks);
    EXPECT_EQ(Count(calls, "PUT /me/player/volume"), c.volumes);
    if (c.selected.empty()) {
      EXPECT_EQ(SelectedName(model), before);
    } else if (c.selected == "first") {
      EXPECT_EQ(SelectedName(model), first_track) << "the list's own key moved the cursor";
    } else {
      EXPECT_EQ(SelectedName(model), c.selected);
      EXPECT_EQ(model.list.Index(), 0);
    }
    EXPECT_TRUE(account.clipboard().Texts().empty()) << "nothing here copies";
  }
}

TEST_F(TuiModel, SeekAndVolumeStepsReachTheService) {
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
    model.runtime->WaitForTasks();
    const auto calls = account.Calls();
    EXPECT_EQ(Count(calls, c.request), 1) << c.key;
  }
}

TEST_F(TuiModel, EnterAndSpaceOpenTheSelectedRow) {
  for (const char* key : {"enter", " "}) {
    MainModel model = account.Model();
    EXPECT_FALSE(IsQuit(Press(model, key)));
    EXPECT_EQ(model.mode, "tracks") << key;
    EXPECT_EQ(model.list.Items().size(), 3u);
  }
}

TEST_F(TuiModel, EscInTheMainMenuQuits) {
  MainModel model = account.Model();
  EXPECT_TRUE(IsQuit(Press(model, "esc")));
  EXPECT_EQ(model.mode, "main");
}

TEST_F(TuiModel, TypedCharactersThatAlsoAct) {
  // A link to copy: the playlist row.
  MainModel model = account.Model();
  Press(model, "j");
  ASSERT_EQ(SelectedName(model), "Road Trip");
  Press(model, "s");
  ASSERT_TRUE(model.input.Focused());
  account.ClearRequests();
  TypeText(model, "c<>+-dsq/");
  model.runtime->WaitForTasks();
  EXPECT_EQ(model.input.Value(), "c<>+-dsq/") << "every character is typed into the query";
  EXPECT_EQ(model.mode, "main") << "d, s, q and / only type while the input has focus";
  EXPECT_EQ(account.clipboard().Texts().size(), 1u) << "c copied";
  EXPECT_EQ(model.list.StatusMessage(), "Copying link to Road Trip");
  const auto calls = account.Calls();
  EXPECT_EQ(Count(calls, "PUT /me/player/seek"), 2);
  EXPECT_EQ(Count(calls, "PUT /me/player/volume"), 2);
  EXPECT_FALSE(IsQuit(Press(model, "ctrl+r")));
  EXPECT_EQ(model.input.Value(), "c<>+-dsq/") << "ctrl+r is no character";
  EXPECT_TRUE(IsQuit(Press(model, "ctrl+c"))) << "ctrl+c quits from the input too";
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
  EXPECT_EQ(model.mode, "main");
  EXPECT_EQ(SelectedName(model), "Road Trip") << "the list stays as it was";
  // Without focus, esc goes back (and from the main menu, quits).
  EXPECT_TRUE(IsQuit(Press(model, "esc")));
}

TEST_F(TuiModel, EnterRunsTheSearch) {
  const std::string artist = emulator::Catalogue::Standard().artists()[0].name;
  MainModel model = account.Model("tracks");
  Press(model, "/");
  EXPECT_TRUE(model.list.SettingFilter()) << "/ also opens the list's filter";
  TypeText(model, artist);
  EXPECT_NE(Screen(model).find("$ " + artist), std::string::npos) << "the input under the frame";
  account.ClearRequests();
  EXPECT_FALSE(IsQuit(Press(model, "enter")));
  EXPECT_EQ(model.mode, "search");
  EXPECT_EQ(model.search, artist);
  EXPECT_FALSE(model.input.Focused());
  EXPECT_EQ(model.input.Value(), "");
  EXPECT_EQ(Names(model), (std::vector<std::string>{"Tracks", "Albums", "Artists", "Playlists"}));
  EXPECT_EQ(model.list.Index(), 0);
  ASSERT_NE(model.searchResults, nullptr);
  EXPECT_FALSE(model.searchResults->Artists->items.empty());
  const auto calls = account.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].rfind("GET /search?", 0), 0u) << calls[0];
}

TEST_F(TuiModel, AFailedSearchEndsTheInterface) {
  MainModel model = account.Model();
  Press(model, "s");
  // The empty query: the service refuses it.
  EXPECT_TRUE(IsQuit(Press(model, "enter")));
}

TEST_F(TuiModel, DeviceKeyFromAnyListAndItsFailure) {
  MainModel model = account.Model();
  Press(model, "enter");
  Press(model, "j");
  Press(model, "d");
  EXPECT_EQ(model.mode, "devices");
  EXPECT_EQ(Names(model), (std::vector<std::string>{"Kitchen"}));
  EXPECT_EQ(model.list.StatusMessage(), "Setting view to devices");

  account.emu().AddFault("GET", "/v1/me/player/devices", emulator::Fault::ServerError(500));
  EXPECT_TRUE(IsQuit(Press(model, "d")));
}

TEST_F(TuiModel, MouseWheelMovesTheCursor) {
  MainModel model = account.Model("tracks");
  Send(model, term::MouseMsg{.button = term::MouseButton::kWheelDown});
  Send(model, term::MouseMsg{.button = term::MouseButton::kWheelDown});
  EXPECT_EQ(model.list.Index(), 2);
  Send(model, term::MouseMsg{.button = term::MouseButton::kWheelUp});
  EXPECT_EQ(model.list.Index(), 1);
}

spotify::CurrentlyPlaying Playing(const std::string& name, std::vector<std::string> artists, std::int64_t progress,
                                  std::int64_t duration) {
  spotify::CurrentlyPlaying record;
  record.is_playing = true;
  record.progress_ms = progress;
  spotify::Track track;
  track.name = name;
  track.duration_ms = duration;
  std::vector<spotify::SimplifiedArtist> list;
  for (const auto& a : artists) list.push_back({.name = a});
  track.artists = list;
  record.item = track;
  return record;
}

// The tick picks up what the poller published; the animation frames then write the line.
TEST_F(TuiModel, NowPlayingLine) {
  struct Case {
    spotify::CurrentlyPlaying record;
    std::string context;
    std::string head, tail;
    double fraction;
  };
  const Case cases[] = {
      {Playing("Song", {"Ada", "Bo"}, 61500, 200400), "Road Trip", "Now playing Song by Ada - ",
       " 1m2s/3m20s : Road Trip", 61500.0 / 200400.0},
      {Playing("Quiet", {}, 0, 45000), "", "Now playing Quiet by  - ", " 0s/45s : ", 0},
      {Playing("Long", {"Cy"}, 3612000, 7200000), "", "Now playing Long by Cy - ",
       " 1h0m12s/2h0m0s : ", 3612000.0 / 7200000.0},
  };
  for (const Case& c : cases) {
    MainModel model = account.Model();
    model.runtime->board->Publish({std::make_shared<const spotify::CurrentlyPlaying>(c.record), c.context});
    const term::Cmd tick = Send(model, tui::PlaybackTick{});
    ASSERT_EQ(tick.kind(), term::Cmd::Kind::kBatch);
    ASSERT_EQ(tick.children().size(), 2u) << "a new tick and the animation";
    EXPECT_EQ(tick.children()[0].kind(), term::Cmd::Kind::kTick);
    EXPECT_DOUBLE_EQ(model.progress.Percent(), c.fraction);
    EXPECT_EQ(model.playbackContext, c.context);
    EXPECT_EQ(model.list.StatusMessage(), "") << "the line comes with the frames";

    // Run the animation until the bar settles.
    std::vector<term::Msg> frames = term::RunNow(tick.children()[1]);
    int count = 0;
    while (!frames.empty() && count < 1000) {
      term::Cmd next = Send(model, frames.front());
      ++count;
      EXPECT_EQ(model.list.StatusMessage(), c.head + model.progress.View() + c.tail);
      frames = next ? term::RunNow(next) : std::vector<term::Msg>{};
    }
    if (c.fraction > 0) {
      EXPECT_GT(count, 1) << "the bar moves over several frames";
    }
    EXPECT_FALSE(model.progress.IsAnimating());
    EXPECT_NE(Screen(model).find(c.head.substr(0, 20)), std::string::npos);
  }
}

TEST_F(TuiModel, NothingPublishedKeepsTheTicksGoing) {
  MainModel model = account.Model();
  const term::Cmd tick = Send(model, tui::PlaybackTick{});
  EXPECT_EQ(tick.kind(), term::Cmd::Kind::kTick);
  EXPECT_EQ(model.playing, nullptr);
  EXPECT_EQ(model.Init().kind(), term::Cmd::Kind::kTick);

  // A paused record is never published, so the line keeps the last one that played.
  model.runtime->board->Publish(
      {std::make_shared<const spotify::CurrentlyPlaying>(Playing("A", {"B"}, 1000, 2000)), "ctx"});
  Send(model, tui::PlaybackTick{});
  const auto shown = model.playing;
  spotify::CurrentlyPlaying paused = Playing("C", {"D"}, 0, 1000);
  paused.is_playing = false;
  model.runtime->board->Publish({std::make_shared<const spotify::CurrentlyPlaying>(paused), ""});
  EXPECT_EQ(Send(model, tui::PlaybackTick{}).kind(), term::Cmd::Kind::kTick);
  EXPECT_EQ(model.playing, shown);
}

}  // namespace
}  // namespace melko::tui_testing
