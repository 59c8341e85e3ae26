// The built melko in tmux against the emulator: the interface as a user sees it, start to end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "support/tmux_session.hpp"
#include "tui/tmux_melko.hpp"
#include "tui/tui_fixture.hpp"

namespace melko::tui_testing {
namespace {

using testing::HaveTmux;
using testing::Lines;
using testing::Shell;

// The counts are picked so that the waits below can tell the screens apart: three saved tracks
// give "3 saved songs" in the main menu and "3 items" in their own list, while the playlist holds
// four.
emulator::WorldSetup Library() {
  emulator::WorldSetup s = OneDevice();
  s.saved_tracks = 3;
  s.playlists = {{.name = "Road Trip", .description = "Windows down", .tracks = 4}};
  return s;
}

TEST(TuiTmux, MainMenuListsDevicesAndBackToTheShell) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  testing::EmulatedAccount account(emulator::Options{.profile = emulator::Profile::Business});
  ASSERT_TRUE(account.emu().Apply(Library()).ok());
  TmuxMelko tmux(account.MelkoEnv(), "");
  ASSERT_TRUE(tmux.started());
  std::string screen;

  // Both conditions must hold in one capture, because tmux can be read while a frame is still
  // being drawn. The checks on lines, title and selection below all use this same capture.
  ASSERT_TRUE(tmux.WaitFor(
      [](const std::string& s) { return s.find("Road Trip") != std::string::npos && FrameComplete(s); }, &screen))
      << screen;
  // "1" means the alternate screen is in use, so the marker the shell printed before the start
  // must not show.
  EXPECT_EQ(tmux.Display("#{alternate_on}"), "1");
  EXPECT_EQ(screen.find("BEFORE-MARK"), std::string::npos);
  const auto lines = Lines(screen);
  EXPECT_NE(lines[1].find("MELKO"), std::string::npos) << screen;
  EXPECT_EQ(lines[0].rfind("  ╔═", 0), 0u);
  EXPECT_EQ(SelectedTitle(screen), "Saved Tracks");
  EXPECT_NE(screen.find("3 saved songs"), std::string::npos);
  EXPECT_NE(screen.find("esc back"), std::string::npos) << "the one-line help";

  // enter opens the saved tracks.
  tmux.Keys("Enter");
  // "3 items" is on the opened list only, so this wait cannot be met by the main menu still being
  // on screen.
  ASSERT_TRUE(tmux.WaitForText("3 items", &screen)) << screen;
  EXPECT_EQ(screen.find("Road Trip"), std::string::npos) << screen;

  // esc goes back to the main menu.
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText("Road Trip", &screen)) << screen;
  EXPECT_EQ(SelectedTitle(screen), "Saved Tracks");

  // d shows the devices.
  tmux.Keys("d");
  ASSERT_TRUE(tmux.WaitForText("playing now", &screen)) << screen;
  EXPECT_EQ(SelectedTitle(screen), "Kitchen");

  // ctrl+c ends it and gives the shell's screen back.
  tmux.Keys("C-c");
  // The number after the marker is the exit status, so this checks that ctrl+c counts as a normal
  // end. The earlier marker must be visible again and no part of the frame left over.
  ASSERT_TRUE(tmux.WaitForText("AFTER-MARK 0", &screen)) << screen;
  EXPECT_NE(screen.find("BEFORE-MARK"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("MELKO"), std::string::npos) << screen;
  EXPECT_EQ(tmux.Display("#{alternate_on}"), "0");
}

TEST(TuiTmux, AFailingFirstViewOpensTheInterfaceAndSaysSo) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  testing::EmulatedAccount account(emulator::Options{.profile = emulator::Profile::Business});
  ASSERT_TRUE(account.emu().Apply(OneDevice()).ok());
  // The first view is the one that fails here. Kitchen can appear further down only when a later
  // request for the devices succeeds.
  account.emu().AddFault("GET", "/v1/me/player/devices", emulator::Fault::ServerError(500));
  TmuxMelko tmux(account.MelkoEnv(), "setdevice");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("Cannot open devices", &screen)) << screen;
  // The list's title is there although its rows could not be loaded.
  EXPECT_TRUE(Has(screen, "Devices")) << screen;
  // Asked for again a few seconds later.
  ASSERT_TRUE(tmux.WaitForText("Kitchen", &screen)) << screen;
  tmux.Keys("q");
  ASSERT_TRUE(tmux.WaitForText("AFTER-MARK 0", &screen)) << screen;
  EXPECT_EQ(screen.find("UH OH"), std::string::npos);
}

TEST(TuiEndToEnd, WithoutATerminalTheInterfaceSaysSo) {
  testing::EmulatedAccount account(emulator::Options{.profile = emulator::Profile::Business});
  ASSERT_TRUE(account.emu().Apply(OneDevice()).ok());
  // Both commands need the interface, and the failure belongs on standard error with exit status
  // 1.
  for (const char* command : {"tui", "tracks"}) {
    const auto run = account.RunMelko({command});
    EXPECT_EQ(run.exit_code, 1) << command;
    EXPECT_NE(run.err.find("needs a terminal"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("UH OH"), std::string::npos);
  }
  // setdevice too: a failure is no success.
  const auto setdevice = account.RunMelko({"setdevice"});
  EXPECT_EQ(setdevice.exit_code, 1);
  EXPECT_NE(setdevice.err.find("needs a terminal"), std::string::npos) << setdevice.err;
}

}  // namespace
}  // namespace melko::tui_testing
