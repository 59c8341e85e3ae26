// Runs term-example inside tmux (a server of its own) and reads the screen back.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/tmux_session.hpp"

namespace {

using melko::testing::HaveTmux;
using melko::testing::Lines;
using melko::testing::Shell;
std::string Quote(const std::string& text) { return melko::testing::ShellQuote(text); }

// term-example between two marker lines; after it the shell prints its exit status and whether
// the terminal is back in canonical mode.
class TmuxSession : public melko::testing::TmuxSession {
 public:
  TmuxSession(int width, int height, const std::string& term = "tmux-256color")
      : melko::testing::TmuxSession("melko-term-test",
                                    "printf 'BEFORE-MARK\\n'; TERM=" + term + " LANG=C.UTF-8 LC_ALL=C.UTF-8 " +
                                        Quote(TERM_EXAMPLE_BINARY) +
                                        " --items 300; printf 'AFTER-MARK %s\\n' $?; "
                                        "stty -a | tr ' ' '\\n' | grep -x -- '-\\?icanon'; sleep 600",
                                    width, height) {}
};

// The entry under the cursor: the line with the selection bar inside the frame.
std::string SelectedTitle(const std::string& screen) {
  for (const std::string& line : Lines(screen)) {
    const std::size_t bar = line.find("║│ ");
    if (bar != std::string::npos) {
      std::string rest = line.substr(bar + std::string("║│ ").size());
      const std::size_t end = rest.find("  ");
      return rest.substr(0, end);
    }
  }
  return "";
}

// True once a whole frame of `height` lines is on screen: its bottom border sits on the second-to-last line.
bool FrameComplete(const std::string& screen, int height) {
  const std::vector<std::string> lines = Lines(screen);
  return static_cast<int>(lines.size()) >= height && lines[static_cast<std::size_t>(height - 2)].rfind("  ╚", 0) == 0;
}

bool Selected(const std::string& screen, const std::string& prefix) {
  return SelectedTitle(screen).rfind(prefix, 0) == 0;
}

TEST(TermTmux, AlternateScreenKeysPagesAndFilter) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession tmux(100, 30);
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitFor(
      [](const std::string& s) { return s.find("300 items") != std::string::npos && FrameComplete(s, 30); }, &screen))
      << screen;

  // In the alternate screen, the marker printed before the program is out of sight.
  EXPECT_EQ(tmux.Display("#{alternate_on}"), "1");
  EXPECT_EQ(screen.find("BEFORE-MARK"), std::string::npos);
  const std::vector<std::string> lines = Lines(screen);
  ASSERT_GE(lines.size(), 30u);
  // 100 x 30: the frame spans the width inside its margins and leaves the last line for the note.
  EXPECT_EQ(
      lines[0], "  ╔" + [] {
        std::string s;
        for (int i = 0; i < 94; ++i) s += "═";
        return s;
      }() + "╗");
  EXPECT_EQ(lines[28].substr(0, 5), "  ╚");
  EXPECT_NE(lines[1].find("TERM EXAMPLE"), std::string::npos);
  EXPECT_TRUE(Selected(screen, "Track 001")) << screen;
  EXPECT_NE(lines[25].find("•○○"), std::string::npos) << "page indicator, first page" << screen;

  struct Step {
    const char* keys;      // tmux key names
    const char* selected;  // title prefix of the entry under the cursor afterwards
  };
  // 7 entries per page in 27 lines; 300 entries make 43 pages, the last holding 6.
  const Step steps[] = {
      {"j", "Track 002"}, {"Down", "Track 003"},  {"k", "Track 002"},     {"Up", "Track 001"},    {"j j", "Track 003"},
      {"l", "Track 010"}, {"NPage", "Track 017"}, {"PPage", "Track 010"}, {"h", "Track 003"},     {"G", "Track 300"},
      {"g", "Track 001"}, {"End", "Track 300"},   {"Home", "Track 001"},  {"Right", "Track 008"}, {"Left", "Track 001"},
  };
  for (const Step& step : steps) {
    tmux.Keys(step.keys);
    ASSERT_TRUE(tmux.WaitFor([&](const std::string& s) { return Selected(s, step.selected); }, &screen))
        << "after " << step.keys << ":\n"
        << screen;
  }
  tmux.Keys("l");
  ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return s.find("○•○") != std::string::npos; }, &screen))
      << "the second page's dot is filled\n"
      << screen;

  // "/" filters: the prompt replaces the title and the entries narrow to the matches, best first.
  tmux.Keys("/");
  tmux.Literal("250");
  ASSERT_TRUE(tmux.WaitForText("Filter: 250", &screen)) << screen;
  ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return Selected(s, "Track 250"); }, &screen)) << screen;
  EXPECT_EQ(screen.find("300 items"), std::string::npos);
  EXPECT_NE(screen.find("enter apply filter"), std::string::npos) << screen;
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("TERM EXAMPLE", &screen)) << screen;
  EXPECT_TRUE(Selected(screen, "Track 250"));
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText("300 items", &screen)) << screen;
  EXPECT_TRUE(Selected(screen, "Track 001"));

  // ctrl+c ends the program and gives the previous screen back.
  tmux.Keys("C-c");
  ASSERT_TRUE(tmux.WaitForText("AFTER-MARK 0", &screen)) << screen;
  EXPECT_EQ(tmux.Display("#{alternate_on}"), "0");
  EXPECT_NE(screen.find("BEFORE-MARK"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("TERM EXAMPLE"), std::string::npos) << screen;
}

TEST(TermTmux, ResizeRelaysOutTheList) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession tmux(100, 30);
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitFor(
      [](const std::string& s) { return s.find("300 items") != std::string::npos && FrameComplete(s, 30); }, &screen))
      << screen;
  EXPECT_NE(screen.find("Track 007"), std::string::npos);
  EXPECT_EQ(screen.find("Track 008"), std::string::npos) << "7 entries per page at 30 lines";

  tmux.Resize(120, 40);
  // 40 lines leave the list 37: 10 entries per page, and the frame follows the new width and height.
  ASSERT_TRUE(tmux.WaitFor(
      [](const std::string& s) { return s.find("Track 010") != std::string::npos && FrameComplete(s, 40); }, &screen))
      << screen;
  const std::vector<std::string> lines = Lines(screen);
  ASSERT_GE(lines.size(), 40u);
  std::string top = "  ╔";
  for (int i = 0; i < 114; ++i) top += "═";
  top += "╗";
  EXPECT_EQ(lines[0], top);
  EXPECT_EQ(lines[38].substr(0, 5), "  ╚");
  EXPECT_EQ(screen.find("Track 011"), std::string::npos);
  tmux.Keys("l");
  ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return Selected(s, "Track 011"); }, &screen)) << screen;

  tmux.Resize(60, 20);
  // 17 list lines: 3 entries per page; long titles are cut to the narrower frame.
  ASSERT_TRUE(tmux.WaitFor(
      [](const std::string& s) { return Lines(s).size() >= 20 && Lines(s)[18].rfind("  ╚", 0) == 0; }, &screen))
      << screen;
  EXPECT_TRUE(Selected(screen, "Track 011")) << "the selected entry stays selected" << screen;
  tmux.Keys("C-c");
  ASSERT_TRUE(tmux.WaitForText("AFTER-MARK 0", &screen)) << screen;
}

struct SignalCase {
  const char* label;
  int signal_number;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.label; }

class TermTmuxSignals : public ::testing::TestWithParam<SignalCase> {};

// A crash or a termination signal still gives the previous screen and the terminal's modes back.
TEST_P(TermTmuxSignals, RestoreTheTerminal) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  const SignalCase& c = GetParam();
  TmuxSession tmux(100, 30);
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("300 items", &screen)) << screen;
  ASSERT_EQ(tmux.Display("#{alternate_on}"), "1");
  const int pid = tmux.ProgramPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, c.signal_number), 0);
  ASSERT_TRUE(tmux.WaitForText("AFTER-MARK " + std::to_string(128 + c.signal_number), &screen))
      << c.label << " ends the process by the signal\n"
      << screen;
  EXPECT_EQ(tmux.Display("#{alternate_on}"), "0") << c.label;
  EXPECT_NE(screen.find("BEFORE-MARK"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("TERM EXAMPLE"), std::string::npos) << screen;
  ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return s.find("icanon") != std::string::npos; }, &screen));
  EXPECT_EQ(screen.find("-icanon"), std::string::npos) << "line editing is back on\n" << screen;
}

INSTANTIATE_TEST_SUITE_P(Term, TermTmuxSignals,
                         ::testing::Values(SignalCase{"segfault", SIGSEGV}, SignalCase{"abort", SIGABRT},
                                           SignalCase{"terminate", SIGTERM}, SignalCase{"hangup", SIGHUP}),
                         [](const ::testing::TestParamInfo<SignalCase>& p) { return std::string(p.param.label); });

TEST(TermTmux, UnknownTerminalTypeIsReportedWithoutTakingTheScreen) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession tmux(100, 30, "no-such-terminal");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("AFTER-MARK 1", &screen)) << screen;
  EXPECT_NE(screen.find("unknown terminal type \"no-such-terminal\""), std::string::npos) << screen;
  EXPECT_EQ(tmux.Display("#{alternate_on}"), "0");
}

TEST(TermExample, WithoutATerminalItSaysSo) {
  int status = 0;
  const std::string out = Shell(Quote(TERM_EXAMPLE_BINARY) + " </dev/null 2>&1 | cat", &status);
  EXPECT_NE(out.find("needs a terminal"), std::string::npos) << out;
}

}  // namespace
