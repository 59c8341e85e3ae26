// What the interface says when the service misbehaves: an old state shown as old, connection failures in
// plain words, the right name while a screen opens, and a start that says "loading" rather than
// "Nothing playing".
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "support/emulated_account.hpp"
#include "tui/tmux_melko.hpp"
#include "tui/tui_fixture.hpp"

namespace melko::tui_testing {
namespace {

using testing::HaveTmux;
using testing::Lines;

#define NEED_TMUX() \
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed"

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The line under the frame.
std::string BottomLine(const std::string& screen) {
  const auto lines = Lines(screen);
  return lines.size() >= 30 ? lines[29] : "";
}

int PlayerReads(testing::EmulatedAccount& account) {
  const auto requests = account.ApiRequests();
  return static_cast<int>(std::count_if(requests.begin(), requests.end(), [](const emulator::LoggedRequest& r) {
    return r.method == "GET" && r.path.rfind("/v1/me/player", 0) == 0 && r.path != "/v1/me/player/devices";
  }));
}

// A world that plays the first track of a playlist.
emulator::WorldSetup Playing() {
  emulator::WorldSetup s = OneDevice();
  s.playlists = {{.name = "Morning", .tracks = 5}, {.name = "Evening", .tracks = 5}};
  emulator::PlaybackSetup p;
  p.context_uri = "setup:playlist:0";
  s.playback = p;
  return s;
}

TEST(TuiFaults, UnderRateLimitsTheLineShowsItsStateAsOldWithoutAClock) {
  NEED_TMUX();
  testing::EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(Playing()).ok());
  TmuxMelko tmux(account.MelkoEnv(), "");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitFor([](const std::string& sc) { return Has(BottomLine(sc), "▶"); }, &screen)) << screen;
  account.emu().AddFault("GET", "/v1/me/player", emulator::Fault::RateLimited(30), 3);
  account.emu().ClearRequests();
  ASSERT_TRUE(tmux.WaitFor([](const std::string& sc) { return Has(BottomLine(sc), "as of"); }, &screen, 25000))
      << screen;
  const std::string line = BottomLine(screen);
  EXPECT_TRUE(Has(line, "Spotify asks to slow down; trying again in")) << line;
  EXPECT_FALSE(Has(line, "▶")) << line;
  EXPECT_FALSE(Has(line, "/")) << "no clock runs on an old state: " << line;
  // Retry-After holds: the one refused read, and none in the 30 s it asked for.
  EXPECT_EQ(PlayerReads(account), 1);
}

TEST(TuiFaults, ADroppedConnectionReadsInPlainWords) {
  NEED_TMUX();
  testing::EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(Playing()).ok());
  TmuxMelko tmux(account.MelkoEnv(), "");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitFor([](const std::string& sc) { return Has(BottomLine(sc), "▶"); }, &screen)) << screen;
  account.emu().AddFault("POST", "/v1/me/player/next", emulator::Fault::Dropped(), 10);
  tmux.Keys("n");
  ASSERT_TRUE(tmux.WaitForText("Cannot skip", &screen)) << screen;
  EXPECT_TRUE(Has(screen, "Spotify could not be reached")) << screen;
  EXPECT_FALSE(Has(screen, "127.0.0.1")) << "no request line: " << screen;
  EXPECT_FALSE(Has(screen, "POST")) << screen;
  // The poller too.
  account.emu().AddFault("GET", "/v1/me/player", emulator::Fault::Dropped(), 100);
  ASSERT_TRUE(tmux.WaitFor([](const std::string& sc) { return Has(BottomLine(sc), "as of"); }, &screen, 40000))
      << screen;
  EXPECT_TRUE(Has(BottomLine(screen), "Spotify could not be reached; trying again in")) << screen;
}

TEST(TuiFaults, TheStartSaysLoadingAndNeverNothingPlayingWhileATrackPlays) {
  NEED_TMUX();
  testing::EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(Playing()).ok());
  emulator::Fault slow = emulator::Fault::Slow(std::chrono::milliseconds(1500));
  slow.pass_through = true;
  account.emu().AddFault("GET", "/v1/me/player", slow, 1);
  TmuxMelko tmux(account.MelkoEnv(), "");
  ASSERT_TRUE(tmux.started());
  bool saw_loading = false;
  std::string screen;
  for (int i = 0; i < 300; ++i) {
    screen = tmux.Capture();
    EXPECT_FALSE(Has(screen, "Nothing playing")) << screen;
    saw_loading = saw_loading || Has(BottomLine(screen), "loading");
    if (Has(BottomLine(screen), "▶")) break;
    Sleep(50);
  }
  EXPECT_TRUE(saw_loading);
  EXPECT_TRUE(Has(BottomLine(screen), "▶")) << screen;
}

TEST(TuiFaults, OpeningNamesWhatIsBeingOpened) {
  NEED_TMUX();
  testing::EmulatedAccount account;
  auto ids = account.emu().Apply(Playing());
  ASSERT_TRUE(ids.ok());
  TmuxMelko tmux(account.MelkoEnv(), "");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("Evening", &screen)) << screen;
  // The first playlist is opened and left, then the second one opens slowly.
  const std::string first = SelectedTitle(screen);
  const std::string second = first == "Morning" ? "Evening" : "Morning";
  const std::string second_id = first == "Morning" ? ids->playlist_ids[1] : ids->playlist_ids[0];
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText(first + " · 5 tracks", &screen)) << screen;
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor([](const std::string& sc) { return Settled(sc, "MELKO"); }, &screen)) << screen;
  account.emu().AddFault("GET", "/v1/playlists/" + second_id + "/items",
                         emulator::Fault::Slow(std::chrono::milliseconds(3000)));
  tmux.Keys("j");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("opening ", &screen)) << screen;
  EXPECT_TRUE(Has(screen, "opening " + second + "…")) << screen;
  ASSERT_TRUE(tmux.WaitForText(second + " · 5 tracks", &screen)) << screen;
}

TEST(TuiFaults, NoColorGivesNoColourSequence) {
  NEED_TMUX();
  testing::EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(Playing()).ok());
  for (const bool no_color : {false, true}) {
    SCOPED_TRACE(no_color ? "NO_COLOR=1" : "colours");
    auto env = account.MelkoEnv();
    if (no_color) env["NO_COLOR"] = "1";
    TmuxMelko tmux(env, "");
    ASSERT_TRUE(tmux.started());
    std::string screen;
    ASSERT_TRUE(tmux.WaitFor([](const std::string& sc) { return Has(BottomLine(sc), "▶"); }, &screen)) << screen;
    const std::string styled = tmux.CaptureStyled();
    // Foreground and background colours: 30-38, 40-48, 90-97, 100-107 (39 and 49 are the defaults).
    const std::regex colour("\x1b\\[[0-9;]*(3[0-8]|4[0-8]|9[0-7]|10[0-7])(;[0-9;]*)?m");
    const bool coloured = std::regex_search(styled, colour);
    EXPECT_EQ(coloured, !no_color) << styled;
    if (no_color) {
      EXPECT_TRUE(Has(screen, "│ ")) << "the selection still shows: " << screen;
    }
  }
}

TEST(TuiFaults, AHangingServiceHoldsBackNeitherTheFirstFrameNorQuit) {
  NEED_TMUX();
  testing::EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(Playing()).ok());
  // Every answer 15 s late: the waits below are far from the time a process takes to start on a busy
  // machine and still end long before any answer could come (bench/tui.sh times the first frame).
  account.emu().AddFault("*", "/v1/*", emulator::Fault::Slow(std::chrono::seconds(15)), 100);
  TmuxMelko tmux(account.MelkoEnv(), "");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitFor([](const std::string& sc) { return FrameComplete(sc); }, &screen, 7000)) << screen;
  EXPECT_TRUE(Has(screen, "loading")) << screen;
  tmux.Keys("q");
  ASSERT_TRUE(tmux.WaitForText("AFTER-MARK 0", &screen, 6000)) << screen;
  // Every mode the interface set is given back.
  EXPECT_EQ(tmux.Display("#{alternate_on}"), "0");
  EXPECT_EQ(tmux.Display("#{cursor_flag}"), "1");
  EXPECT_EQ(tmux.Display("#{mouse_any_flag}"), "0");
}

}  // namespace
}  // namespace melko::tui_testing

namespace melko::tui_testing {
namespace {

// The pid of melko in the session: the child of the pane's shell.
int MelkoPid(const TmuxMelko& tmux) {
  const std::string shell = tmux.Display("#{pane_pid}");
  for (int i = 0; i < 100; ++i) {
    std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
    int pid = 0;
    if (children >> pid && pid > 0) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

TEST(TuiFaults, A503OnWhoIsSignedInDuringARadioStartKeepsTheInterfaceUpAndTheTerminalIsGivenBack) {
  NEED_TMUX();
  testing::EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(Playing()).ok());
  // A radio start that an earlier run left unfinished: the next radio has to know who is signed in
  // before it looks at what that run left.
  std::ofstream(account.home().MelkoDir() + "/radio.pending") << R"({"name": "Song - autoradio"})";
  TmuxMelko tmux(account.MelkoEnv(), "");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("Evening", &screen)) << screen;
  account.emu().AddFault("GET", "/v1/me", emulator::Fault::ServerError(503), 20);
  tmux.Keys("C-r");
  ASSERT_TRUE(tmux.WaitForText("Cannot start a radio", &screen, 20000)) << screen;
  EXPECT_TRUE(Has(screen, "MELKO")) << "the interface is still up: " << screen;
  // The message may wrap under the title.
  EXPECT_TRUE(Has(screen, "asking who is signed")) << screen;
  EXPECT_TRUE(Has(screen, "Service unavailable")) << screen;
  // Still answering keys.
  tmux.Keys("j");
  tmux.Keys("q");
  ASSERT_TRUE(tmux.WaitForText("AFTER-MARK 0", &screen)) << screen;
  EXPECT_EQ(tmux.Display("#{alternate_on}"), "0");
  EXPECT_EQ(tmux.Display("#{cursor_flag}"), "1");
  EXPECT_EQ(tmux.Display("#{mouse_any_flag}"), "0");
  EXPECT_EQ(tmux.Display("#{keypad_flag}"), "0");
}

TEST(TuiFaults, AFatalSignalGivesTheTerminalBack) {
  NEED_TMUX();
  testing::EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(Playing()).ok());
  for (const int signal : {SIGSEGV, SIGTERM}) {
    SCOPED_TRACE(signal);
    TmuxMelko tmux(account.MelkoEnv(), "");
    ASSERT_TRUE(tmux.started());
    std::string screen;
    ASSERT_TRUE(tmux.WaitForText("Evening", &screen)) << screen;
    ASSERT_EQ(tmux.Display("#{alternate_on}"), "1");
    const int pid = MelkoPid(tmux);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, signal), 0);
    ASSERT_TRUE(tmux.WaitForText("AFTER-MARK", &screen)) << screen;
    EXPECT_EQ(tmux.Display("#{alternate_on}"), "0");
    EXPECT_EQ(tmux.Display("#{cursor_flag}"), "1");
    EXPECT_EQ(tmux.Display("#{mouse_any_flag}"), "0");
  }
}

TEST(TuiFaults, HostileNamesReachTheTerminalOnlyAsPrintableText) {
  NEED_TMUX();
  testing::EmulatedAccount account;
  emulator::WorldSetup s = OneDevice();
  // Bidi overrides and isolates, BEL, a C1 CSI and an escape sequence, in a name that also plays as the
  // context of the Now playing line and titles the list when opened.
  const std::string hostile =
      "Evil\u202E gnirts\u2066x\u2069\a\xC2\x9B"
      "2J\x1b]0;pwned\x07 end";
  s.playlists = {{.name = hostile, .tracks = 3}};
  emulator::PlaybackSetup p;
  p.context_uri = "setup:playlist:0";
  s.playback = p;
  ASSERT_TRUE(account.emu().Apply(s).ok());
  TmuxMelko tmux(account.MelkoEnv(), "");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitFor([](const std::string& sc) { return Has(BottomLine(sc), "end"); }, &screen)) << screen;
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("3 tracks", &screen)) << screen;
  EXPECT_TRUE(FrameComplete(screen)) << screen;
  for (const std::string& line : Lines(screen)) {
    for (const char* bad : {"\u202E", "\u2066", "\u2069", "\a", "\xC2\x9B", "\x1b"})
      EXPECT_EQ(line.find(bad), std::string::npos) << line;
  }
  EXPECT_EQ(tmux.Display("#{pane_title}").find("pwned"), std::string::npos) << "no title was set";
  // Each place shows the name, on one line, with its controls replaced.
  int shown = 0;
  for (const std::string& line : Lines(screen)) shown += Has(line, "Evil") && Has(line, "end");
  EXPECT_GE(shown, 2) << "title and Now playing line: " << screen;
}

}  // namespace
}  // namespace melko::tui_testing
