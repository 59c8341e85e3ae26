// The interface as a daily driver, end to end: the built melko in tmux against the emulator, one test per
// fault a user ran into (wrong track after a failed page, silent exits, frozen screen, costly polling...).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/emulated_account.hpp"
#include "support/melko_process.hpp"
#include "tui/tmux_melko.hpp"
#include "tui/tui_fixture.hpp"

namespace melko::tui_testing {
namespace {

using testing::HaveTmux;
using testing::Lines;

#define NEED_TMUX() \
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed"

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Web API requests since the log was cleared whose path starts with `prefix`.
int CountRequests(testing::EmulatedAccount& account, const std::string& prefix) {
  const auto requests = account.ApiRequests();
  return static_cast<int>(std::count_if(requests.begin(), requests.end(), [&](const emulator::LoggedRequest& r) {
    return r.path.rfind(prefix, 0) == 0;
  }));
}

std::string TrackName(const std::string& uri) {
  const auto* track = emulator::Catalogue::Standard().FindTrack(uri.substr(uri.rfind(':') + 1));
  return track == nullptr ? "" : track->name;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The "Now playing" line under the frame.
std::string NowPlaying(const std::string& screen) {
  for (const std::string& line : Lines(screen))
    if (Has(line, "▶") || Has(line, "Paused")) return line;
  return "";
}

struct Account {
  explicit Account(emulator::Profile profile = emulator::Profile::Business)
      : account(emulator::Options{.profile = profile}) {}
  testing::EmulatedAccount account;
};

// 2.1: a page that fails to load is fetched again, and the row played is the track that plays.
TEST(TuiDaily, AFailedPageNeverShiftsTheList) {
  NEED_TMUX();
  Account a;
  emulator::WorldSetup s = OneDevice();
  s.playlists = {{.name = "Long Drive", .tracks = 120}};
  auto ids = a.account.emu().Apply(s);
  ASSERT_TRUE(ids.ok());
  TmuxMelko tmux(a.account.MelkoEnv(), "");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("Long Drive", &screen)) << screen;
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("Long Drive · 120 tracks", &screen)) << screen;
  // The next page fails once.
  a.account.emu().AddFault("GET", "/v1/playlists/" + ids->playlist_ids[0] + "/items",
                           emulator::Fault::ServerError(500));
  tmux.Keys("G");  // to the end: the further pages are asked for side by side, and one fails
  ASSERT_TRUE(tmux.WaitForText("Cannot load more", &screen)) << screen;
  // Whichever of the two reached the service first failed: the list holds the pages before it,
  // never one after a gap.
  EXPECT_TRUE(Has(screen, "50 items") || Has(screen, "100 items")) << screen;
  EXPECT_FALSE(Has(screen, "70 items") || Has(screen, "120 items")) << screen;
  // Moving on asks again; then the cursor reaches row 61 (the 61st track).
  tmux.Keys("G");
  ASSERT_TRUE(tmux.WaitFor([](const std::string& sc) { return Has(sc, "120 items"); }, &screen)) << screen;
  tmux.Keys("g");
  for (int i = 0; i < 60; ++i) tmux.Keys("j");
  Sleep(300);
  screen = tmux.Capture();
  const std::string shown = SelectedTitle(screen);
  ASSERT_FALSE(shown.empty()) << screen;
  tmux.Keys("Enter");
  std::string playing;
  for (int i = 0; i < 100 && playing != shown; ++i) {
    Sleep(100);
    playing = TrackName(a.account.emu().Player().item_uri);
  }
  EXPECT_EQ(playing, shown) << "the row selected is the track that plays";
  EXPECT_EQ(a.account.emu().Player().context_index, 60);
}

// 2.2: followed artists are paged by the service's cursor.
TEST(TuiDaily, FollowedArtistsBeyondTheFirstFiftyCanBeReached) {
  NEED_TMUX();
  Account a;
  emulator::WorldSetup s = OneDevice();
  s.followed_artists = 120;
  ASSERT_TRUE(a.account.emu().Apply(s).ok());
  TmuxMelko tmux(a.account.MelkoEnv(), "");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("120 artists", &screen)) << screen;
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("Artists ·", &screen)) << screen;
  tmux.Keys("G");
  ASSERT_TRUE(tmux.WaitForText("120 items", &screen)) << screen;
  Sleep(500);
  EXPECT_TRUE(Has(tmux.Capture(), "120 items")) << "no page repeats: " << tmux.Capture();
  const auto requests = a.account.ApiRequests();
  bool used_cursor = false;
  for (const auto& r : requests)
    if (r.path == "/v1/me/following" && !r.Param("after").empty()) used_cursor = true;
  EXPECT_TRUE(used_cursor);
}

// 2.3: a failed load says so and stays; only the quit keys quit; esc on the main menu stays.
TEST(TuiDaily, NoErrorEndsTheInterfaceSilently) {
  NEED_TMUX();
  Account a;
  emulator::WorldSetup s = OneDevice();
  s.saved_albums = 3;
  s.saved_tracks = 3;
  ASSERT_TRUE(a.account.emu().Apply(s).ok());
  TmuxMelko tmux(a.account.MelkoEnv(), "");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("3 albums", &screen)) << screen;
  a.account.emu().AddFault("GET", "/v1/me/albums", emulator::Fault::ServerError(500), 5);
  tmux.Keys("j");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("Cannot open albums", &screen)) << screen;
  EXPECT_TRUE(Has(screen, "3 saved songs")) << "still on the main menu";
  tmux.Keys("Escape");
  Sleep(200);
  tmux.Keys("BSpace");
  Sleep(700);
  screen = tmux.Capture();
  EXPECT_FALSE(Has(screen, "AFTER-MARK")) << screen;
  EXPECT_TRUE(Has(screen, "3 saved songs")) << screen;
  tmux.Keys("q");
  ASSERT_TRUE(tmux.WaitForText("AFTER-MARK 0", &screen)) << screen;
}

// 2.3: a login that can no longer be refreshed ends the interface cleanly, with its words and status 2.
TEST(TuiDaily, ARefusedRefreshEndsWithItsErrorAndStatusTwo) {
  NEED_TMUX();
  Account a;
  ASSERT_TRUE(a.account.emu().Apply(OneDevice()).ok());
  a.account.WriteToken(std::chrono::seconds(13));  // refreshed once fewer than 10 s are left
  const std::string err = a.account.home().root() + "/stderr.txt";
  TmuxMelko tmux(a.account.MelkoEnv(), "", 100, 30, err);
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitFor([](const std::string& sc) { return FrameComplete(sc); }, &screen)) << screen;
  a.account.emu().RevokeRefreshTokens();
  ASSERT_TRUE(tmux.WaitForText("AFTER-MARK", &screen, 40000)) << screen;
  EXPECT_TRUE(Has(screen, "AFTER-MARK 2")) << screen;
  EXPECT_EQ(tmux.Display("#{alternate_on}"), "0");
  EXPECT_TRUE(Has(ReadAll(err), "revoked")) << ReadAll(err);
}

// 2.3: while the service fails, the poller backs off instead of asking every second.
TEST(TuiDaily, ThePollerBacksOffAfterErrors) {
  NEED_TMUX();
  Account a;
  ASSERT_TRUE(a.account.emu().Apply(OneDevice()).ok());
  TmuxMelko tmux(a.account.MelkoEnv(), "");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitFor([](const std::string& sc) { return FrameComplete(sc); }, &screen)) << screen;
  a.account.emu().AddFault("GET", "/v1/me/player", emulator::Fault::ServerError(503), 1000);
  a.account.emu().AddFault("GET", "/v1/me/player/currently-playing", emulator::Fault::ServerError(503), 1000);
  a.account.emu().ClearRequests();
  Sleep(12000);
  const int polls = CountRequests(a.account, "/v1/me/player");
  EXPECT_LE(polls, 3) << "in 12 s of failures";
  EXPECT_FALSE(Has(tmux.Capture(), "AFTER-MARK"));
}

// 2.4: nothing is printed over the screen; a part of the main menu that fails shows in the status line.
TEST(TuiDaily, NothingIsWrittenBehindTheScreen) {
  NEED_TMUX();
  Account a;
  emulator::WorldSetup s = OneDevice();
  s.saved_tracks = 3;
  s.saved_albums = 2;
  ASSERT_TRUE(a.account.emu().Apply(s).ok());
  TmuxMelko tmux(a.account.MelkoEnv(), "");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("2 albums", &screen)) << screen;
  a.account.emu().AddFault("GET", "/v1/me/albums", emulator::Fault::ServerError(500), 3);
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("Saved Tracks · 3", &screen)) << screen;
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText("could not be loaded", &screen)) << screen;
  Sleep(300);
  screen = tmux.Capture();
  const auto lines = Lines(screen);
  EXPECT_EQ(lines[0].rfind("  ╔", 0), 0u) << screen;
  EXPECT_TRUE(FrameComplete(screen)) << screen;
  for (std::size_t i = 1; i + 2 < lines.size() && i < 28; ++i)
    EXPECT_EQ(lines[i].rfind("  ║", 0), 0u) << "line " << i << " of\n" << screen;
}

// 2.5: the search input takes every printable key as text; "/" filters; esc keeps the list.
TEST(TuiDaily, TypedTextIsText) {
  NEED_TMUX();
  Account a;
  emulator::WorldSetup s = OneDevice();
  s.saved_tracks = 3;
  s.playlists = {{.name = "Road Trip", .tracks = 4}, {.name = "Focus", .tracks = 4}};
  ASSERT_TRUE(a.account.emu().Apply(s).ok());
  TmuxMelko tmux(a.account.MelkoEnv(), "");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("Road Trip", &screen)) << screen;
  tmux.Keys("s");
  tmux.Literal("Artist - Song + Remix c <> d q");
  ASSERT_TRUE(tmux.WaitForText("Artist - Song + Remix c <> d q", &screen)) << screen;
  Sleep(800);
  EXPECT_EQ(a.account.emu().Devices()[0].volume_percent, 50) << "+ and - changed the volume";
  EXPECT_EQ(CountRequests(a.account, "/v1/me/player/seek"), 0);
  EXPECT_FALSE(Has(tmux.Capture(), "AFTER-MARK"));
  tmux.Keys("Escape");
  Sleep(200);  // an Escape straight before the next key would read as Alt with it
  // "/" filters the list on screen; esc drops the filter and stays.
  tmux.Keys("/");
  tmux.Literal("Focus");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("“Focus”", &screen)) << screen;
  EXPECT_FALSE(Has(screen, "Road Trip")) << screen;
  EXPECT_FALSE(Has(screen, "Search:")) << "the filter is not the search: " << screen;
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText("Road Trip", &screen)) << screen;
  EXPECT_TRUE(Has(screen, "MELKO")) << screen;
  EXPECT_FALSE(Has(screen, "AFTER-MARK")) << screen;
}

// 2.6: a jump to the end fetches every page up to there; paging follows the view.
TEST(TuiDaily, PagingFollowsTheView) {
  NEED_TMUX();
  Account a;
  emulator::WorldSetup s = OneDevice();
  s.saved_tracks = 130;
  ASSERT_TRUE(a.account.emu().Apply(s).ok());
  TmuxMelko tmux(a.account.MelkoEnv(), "tracks");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("Saved Tracks · 130", &screen)) << screen;
  tmux.Keys("G");
  ASSERT_TRUE(tmux.WaitForText("130 items", &screen)) << screen;
  EXPECT_EQ(CountRequests(a.account, "/v1/me/tracks"), 3) << "pages 1, 2 and 3, each once";
}

// 2.7: loads run in the background: a mark shows, and the clock goes on during a 3 s load.
TEST(TuiDaily, TheInterfaceStaysLiveWhileItLoads) {
  NEED_TMUX();
  Account a;
  emulator::WorldSetup s = OneDevice();
  s.saved_tracks = 3;
  s.playlists = {{.name = "Workout", .tracks = 80}};
  s.playback = emulator::PlaybackSetup{.context_uri = "setup:playlist:0", .offset = 2, .progress_ms = 10000};
  ASSERT_TRUE(a.account.emu().Apply(s).ok());
  TmuxMelko tmux(a.account.MelkoEnv(), "");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("· Workout", &screen)) << screen;
  // The saved tracks take 8 s to come: long beside the one-second clock, so that a busy machine still
  // shows the screen live meanwhile.
  a.account.emu().AddFault("GET", "/v1/me/tracks", emulator::Fault::Slow(std::chrono::milliseconds(8000)));
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("opening", &screen, 5000)) << screen;
  const std::string before = NowPlaying(screen);
  Sleep(2500);
  const std::string during = NowPlaying(tmux.Capture());
  EXPECT_TRUE(Has(during, "▶")) << during;
  EXPECT_NE(before, during) << "the clock stood still during the load";
  tmux.Keys("j");  // keys are taken meanwhile
  ASSERT_TRUE(tmux.WaitForText("Saved Tracks · 3", &screen, 20000)) << screen;
}

// 2.8: the playing record costs little: the context name once, the state every few seconds.
TEST(TuiDaily, ThePlayingRecordIsCheap) {
  NEED_TMUX();
  Account a;
  emulator::WorldSetup s = OneDevice();
  s.playlists = {{.name = "Workout", .tracks = 80}};
  s.playback = emulator::PlaybackSetup{.context_uri = "setup:playlist:0", .offset = 2, .progress_ms = 10000};
  auto ids = a.account.emu().Apply(s);
  ASSERT_TRUE(ids.ok());
  TmuxMelko tmux(a.account.MelkoEnv(), "");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("· Workout", &screen)) << screen;
  a.account.emu().ClearRequests();
  Sleep(11000);
  EXPECT_LE(CountRequests(a.account, "/v1/me/player"), 3) << "in 11 s";
  EXPECT_EQ(CountRequests(a.account, "/v1/playlists/"), 0) << "the context's name was asked for already";
  // The position moves by the local clock between polls.
  const std::string first = NowPlaying(tmux.Capture());
  Sleep(2500);
  EXPECT_NE(NowPlaying(tmux.Capture()), first) << "the clock moves between polls";
}

// 2.9: copying tries the programs that fit the session, in turn, then the terminal's own clipboard.
TEST(TuiDaily, CopyingWorksWhereTheUserIs) {
  NEED_TMUX();
  Account a;
  emulator::WorldSetup s = OneDevice();
  s.playlists = {{.name = "Road Trip", .tracks = 4}};
  auto ids = a.account.emu().Apply(s);
  ASSERT_TRUE(ids.ok());
  const std::string bin = a.account.home().root() + "/bin";
  const std::string copied = a.account.home().root() + "/copied.txt";
  mkdir(bin.c_str(), 0755);
  auto script = [&](const std::string& name, const std::string& body) {
    std::ofstream(bin + "/" + name) << "#!/bin/sh\n" << body << "\n";
    chmod((bin + "/" + name).c_str(), 0755);
  };
  script("wl-copy", "cat > /dev/null; exit 1");  // a Wayland copier that fails
  script("xclip", "cat > " + copied);
  auto env = a.account.MelkoEnv();
  env["PATH"] = bin + ":/usr/bin:/bin";
  env["WAYLAND_DISPLAY"] = "wayland-0";
  env["DISPLAY"] = ":0";
  {
    TmuxMelko tmux(env, "");
    ASSERT_TRUE(tmux.started());
    std::string screen;
    ASSERT_TRUE(tmux.WaitForText("Road Trip", &screen)) << screen;
    tmux.Keys("c");
    ASSERT_TRUE(tmux.WaitForText("Copied link to Road Trip", &screen)) << screen;
    EXPECT_EQ(ReadAll(copied), "https://open.spotify.com/playlist/" + ids->playlist_ids[0]);
  }
  // Outside a graphical session the terminal's clipboard (OSC 52) takes it, and the status line says so.
  env.erase("WAYLAND_DISPLAY");
  env.erase("DISPLAY");
  TmuxMelko tmux(env, "");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("Road Trip", &screen)) << screen;
  tmux.Keys("c");
  ASSERT_TRUE(tmux.WaitForText("through the terminal", &screen)) << screen;
}

// 2.11 and names from the service: the help names c, counts are singular, members left out are not
// shown as 0, genres have commas, and a name cannot restyle or break the screen.
TEST(TuiDaily, SmallerMendsAndSafeNames) {
  NEED_TMUX();
  Account a(emulator::Profile::Personal);  // followers and popularity are left out
  emulator::WorldSetup s = OneDevice();
  s.followed_artists = 2;
  s.playlists = {{.name = "Red\x1b[31m Alert\nSecond line", .tracks = 1}};
  ASSERT_TRUE(a.account.emu().Apply(s).ok());
  TmuxMelko tmux(a.account.MelkoEnv(), "");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("2 artists", &screen)) << screen;
  EXPECT_TRUE(FrameComplete(screen)) << screen;
  // The escape is shown replaced, the line break as a blank: one row stays one row.
  EXPECT_TRUE(Has(screen, "Red\xEF\xBF\xBD[31m Alert Second line")) << screen;
  tmux.Keys("?");
  ASSERT_TRUE(tmux.WaitForText("copy link", &screen)) << screen;
  EXPECT_FALSE(Has(screen, "ctrl+shift+c")) << screen;
  tmux.Keys("?");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("Artists · 2", &screen)) << screen;
  EXPECT_FALSE(Has(screen, "0 followers")) << screen;
  EXPECT_FALSE(Has(screen, "popularity: 0")) << screen;
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText("2 artists", &screen)) << screen;
  tmux.Keys("G");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("· 1 track", &screen)) << screen;
  EXPECT_FALSE(Has(screen, "1 tracks")) << screen;
}

TEST(TuiDaily, ADumbTerminalIsRefusedLikeAnUnknownOne) {
  NEED_TMUX();
  Account a;
  ASSERT_TRUE(a.account.emu().Apply(OneDevice()).ok());
  const std::string err = a.account.home().root() + "/stderr.txt";
  TmuxMelko tmux(a.account.MelkoEnv(), "", 100, 30, err, "dumb");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("AFTER-MARK", &screen)) << screen;
  EXPECT_TRUE(Has(screen, "AFTER-MARK 1")) << screen;
  EXPECT_TRUE(Has(ReadAll(err), "unknown terminal type \"dumb\"")) << ReadAll(err);
}

}  // namespace
}  // namespace melko::tui_testing
