// Small windows and wide characters, end to end: at 60 x 15 a long message wraps under the title and the
// full help scrolls instead of being cut; names with emoji sequences keep the frame's right border where
// the terminal draws it.
#include <gtest/gtest.h>

#include <chrono>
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

// Code points of a line: every character on these screens but the emoji takes one cell.
int CodePoints(const std::string& line) {
  int n = 0;
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

TEST(TuiSmallScreen, ALongMessageWrapsAndTheFullHelpScrollsAt60x15) {
  NEED_TMUX();
  testing::EmulatedAccount account;
  emulator::WorldSetup s = OneDevice();
  s.playlists = {{.name = "Songs for a very long drive across the country", .tracks = 5}};
  emulator::PlaybackSetup p;
  p.context_uri = "setup:playlist:0";
  s.playback = p;
  ASSERT_TRUE(account.emu().Apply(s).ok());
  TmuxMelko tmux(account.MelkoEnv(), "", 60, 15);
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("Songs for", &screen)) << screen;
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("5 items", &screen)) << screen;
  account.emu().AddFault("POST", "/v1/me/player/next", emulator::Fault::Dropped(), 10);
  tmux.Keys("n");
  ASSERT_TRUE(tmux.WaitForText("Cannot skip", &screen)) << screen;
  // Every word of the message is on screen, on lines of its own inside the frame.
  std::string joined;
  for (const std::string& line : Lines(screen)) joined += line + " ";
  for (const char* word : {"Cannot", "skip:", "Spotify", "could", "not", "be", "reached"})
    EXPECT_TRUE(Has(joined, word)) << word << "\n" << screen;
  for (const std::string& line : Lines(screen)) EXPECT_LE(CodePoints(line), 60) << line;

  // The full help: a window of it, scrolled with j, down to its last entry.
  tmux.Keys("?");
  ASSERT_TRUE(tmux.WaitForText("↓ more", &screen)) << screen;
  EXPECT_FALSE(Has(screen, "suspend")) << screen;
  bool seen = false;
  for (int i = 0; i < 60 && !seen; ++i) {
    tmux.Keys("j");
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    screen = tmux.Capture();
    seen = Has(screen, "suspend");
  }
  EXPECT_TRUE(seen) << screen;
  EXPECT_TRUE(FrameComplete(screen, 15)) << screen;
  tmux.Keys("?");
  ASSERT_TRUE(tmux.WaitFor([](const std::string& sc) { return !Has(sc, "scrolls"); }, &screen)) << screen;
}

TEST(TuiSmallScreen, EmojiSequencesKeepTheRightBorderInPlace) {
  NEED_TMUX();
  testing::EmulatedAccount account;
  emulator::WorldSetup s = OneDevice();
  // Drawn as the terminal gives them cells: a flag 2 (1 + 1), a skin tone after its hand 2 + 2, a joined
  // sequence as its pictures side by side (the joiner left out), 2 each.
  struct Name {
    std::string name;  // as the service sends it
    std::string text;  // as it is drawn
    int cells;
  };
  const std::vector<Name> names = {{"Singer 👩‍🎤 live", "Singer 👩🎤 live", 16},
                                   {"Home 🇫🇮 songs", "Home 🇫🇮 songs", 13},
                                   {"Yes 👍🏽 mix", "Yes 👍🏽 mix", 12},
                                   {"Family 👨‍👩‍👧 time", "Family 👨👩👧 time", 18}};
  for (const Name& n : names) s.playlists.push_back({.name = n.name, .tracks = 1});
  ASSERT_TRUE(account.emu().Apply(s).ok());
  TmuxMelko tmux(account.MelkoEnv(), "", 80, 30);
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("Family", &screen)) << screen;
  int checked = 0;
  for (const std::string& line : Lines(screen)) {
    for (const Name& n : names) {
      const std::size_t at = line.find(n.text);
      if (at == std::string::npos) continue;
      ++checked;
      // The line is 80 cells wide, its border last: the name takes the cells tmux gives it.
      const int cells = CodePoints(line) - CodePoints(n.text) + n.cells;
      EXPECT_EQ(cells, 78) << line;  // 2 columns of margin on the right are blank and not captured
      EXPECT_EQ(line.substr(line.size() - std::string("║").size()), "║") << line;
    }
  }
  EXPECT_EQ(checked, 4) << screen;
}

}  // namespace
}  // namespace melko::tui_testing
