// Which output a terminal gets, from a setting and its environment.
#include "cover/detect.hpp"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

namespace melko::cover {
namespace {

// The returned lambda captures its own copy of the map, so it outlives the braces the tests build
// it from. A name that is absent gives nullopt, while one stored as "" gives an empty string,
// which lets the table tell an unset variable from an empty one.
Environment EnvOf(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(DetectCoverOutput, FromTheEnvironmentAndTheTerminalsAnswer) {
  using M = CoverMode;
  using C = CoverColors;
  // One terminal: its variables, what it sent back, and the output expected. The answer column
  // holds raw device attributes, except for the word "kitty", which is a marker the loop turns
  // into a flag.
  struct Case {
    std::map<std::string, std::string> env;
    std::string answer;
    CoverOutput want;
  };
  // Rows differ in as little as possible, so a failure points at one rule. For example, "62;4;22"
  // and "62;22" come from the same TERM, and only the 4 among the attributes moves the result from
  // symbols to sixel.
  const std::vector<Case> cases = {
      {{{"TERM", "xterm-kitty"}, {"COLORTERM", "truecolor"}}, "", {M::kKitty, C::kTrueColor}},
      {{{"TERM", "xterm-256color"}, {"KITTY_WINDOW_ID", "1"}}, "", {M::kKitty, C::kAnsi256}},
      {{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "iTerm.app"}}, "", {M::kIterm, C::kAnsi256}},
      {{{"TERM", "xterm-256color"}}, "\x1b[?62;4;22c", {M::kSixel, C::kAnsi256}},
      {{{"TERM", "xterm-256color"}}, "\x1b[?62;22c", {M::kSymbols, C::kAnsi256}},
      {{{"TERM", "xterm-256color"}, {"COLORTERM", "24bit"}}, "", {M::kSymbols, C::kTrueColor}},
      {{{"TERM", "xterm"}}, "", {M::kSymbols, C::kAnsi16}},
      // Inside tmux the outer terminal's pictures do not reach the screen.
      {{{"TERM", "tmux-256color"}, {"TMUX", "/tmp/t,1,0"}, {"KITTY_WINDOW_ID", "1"}}, "", {M::kSymbols, C::kAnsi256}},
      {{{"TERM", "xterm-kitty"}, {"NO_COLOR", "1"}}, "", {M::kSymbols, C::kNone}},
      {{{"TERM", "xterm-256color"}, {"NO_COLOR", ""}}, "", {M::kSymbols, C::kAnsi256}},  // empty: not set
      {{{"TERM", "vt100-mono"}}, "", {M::kSymbols, C::kNone}},
      {{{"TERM", "dumb"}}, "", {M::kOff, C::kNone}},
      // A terminal that answered the graphics query with OK draws kitty's pictures, unless a
      // multiplexer answered for it.
      {{{"TERM", "xterm-256color"}}, "kitty", {M::kKitty, C::kAnsi256}},
      {{{"TERM", "screen-256color"}}, "kitty", {M::kSymbols, C::kAnsi256}},
  };
  for (const Case& c : cases) {
    const bool kitty = c.answer == "kitty";
    // The marker never reaches the detector as bytes: for "kitty" the attributes are passed empty
    // and the last argument is true, so only the graphics answer can decide the mode.
    EXPECT_EQ(DetectCoverOutput(EnvOf(c.env), std::nullopt, kitty ? "" : c.answer, kitty), c.want)
        << (c.env.count("TERM") ? c.env.at("TERM") : "") << " " << c.env.size();
  }
}

// A forced mode replaces the detected one, even kSymbols on a terminal that would get kitty.
// NO_COLOR is stronger: with it set, a forced kKitty still comes out as kSymbols with kNone.
TEST(DetectCoverOutput, ASettingForcesTheModeButNoColourStaysPlain) {
  const Environment env = EnvOf({{"TERM", "xterm-256color"}});
  EXPECT_EQ(DetectCoverOutput(env, CoverMode::kOff).mode, CoverMode::kOff);
  EXPECT_EQ(DetectCoverOutput(env, CoverMode::kSixel).mode, CoverMode::kSixel);
  EXPECT_EQ(DetectCoverOutput(EnvOf({{"TERM", "xterm-kitty"}}), CoverMode::kSymbols).mode, CoverMode::kSymbols);
  EXPECT_EQ(DetectCoverOutput(EnvOf({{"TERM", "xterm"}, {"NO_COLOR", "1"}}), CoverMode::kKitty),
            (CoverOutput{CoverMode::kSymbols, CoverColors::kNone}));
}

TEST(TerminalAnswers, ParsedFromWhatCameBack) {
  // The graphics answer counts only when it says OK; an error text in the same framing leaves the
  // flag false. The attributes are kept whole, from the escape to the final "c", and a reply
  // without that "c" yields an empty string.
  struct Case {
    std::string bytes;
    bool kitty;
    std::string attributes;
  };
  for (const Case& c : std::vector<Case>{
           {"\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", true, "\x1b[?62;22c"},
           {"\x1b_Gi=31;ENOTSUPPORTED:x\x1b\\\x1b[?63;1;4c", false, "\x1b[?63;1;4c"},
           {"\x1b[?1;2c", false, "\x1b[?1;2c"},
           {"\x1b[?62;4", false, ""},  // cut short
           {"", false, ""},
       }) {
    const TerminalAnswers a = ParseAnswers(c.bytes);
    EXPECT_EQ(a.kitty, c.kitty) << c.bytes.size();
    EXPECT_EQ(a.device_attributes, c.attributes) << c.bytes.size();
  }
}

// A terminal on a pseudo-terminal: the queries reach it, its answers are read in raw mode, and
// the modes are given back as they were; a terminal that says nothing costs the wait only.
TEST(AskTerminal, ReadsTheAnswersAndGivesTheModesBack) {
  for (const bool answers : {true, false}) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    struct termios before {};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    std::string asked;
    // Plays the terminal on the master side while the main thread blocks in AskTerminal on the
    // slave side; on one thread the two would wait for each other.
    std::thread terminal([&] {
      char buffer[256];
      // One read may return only part of what was asked, so bytes are gathered until the device
      // attributes query has arrived.
      while (asked.find("\x1b[c") == std::string::npos) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) return;
        asked.append(buffer, static_cast<std::size_t>(n));
      }
      const std::string reply = "\x1b_Gi=31;OK\x1b\\\x1b[?62;4;22c";
      if (answers) {
        EXPECT_EQ(write(master, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
      }
    });
    const auto start = std::chrono::steady_clock::now();
    // The answering round gets a generous 20 s limit so that a busy machine does not fail it; the
    // silent round has to sit through its whole limit, so that one is short.
    const TerminalAnswers got =
        AskTerminal(slave, slave, answers ? std::chrono::seconds(20) : std::chrono::milliseconds(300));
    const auto took = std::chrono::steady_clock::now() - start;
    // The thread writes `asked` through a reference, so it must have ended before the checks below
    // read the string.
    terminal.join();
    // With position 0, rfind matches only at the start, so this requires the graphics query to be
    // sent first.
    EXPECT_EQ(asked.rfind("\x1b_Gi=31,", 0), 0u) << asked;
    EXPECT_EQ(got.kitty, answers);
    EXPECT_EQ(got.device_attributes, answers ? "\x1b[?62;4;22c" : "");
    if (answers) {
      // Returning before the limit shows that the answer ended the wait, not the timeout.
      EXPECT_LT(took, std::chrono::seconds(20));
    } else {
      // The bound lies 50 ms below the 300 ms limit to leave room for timer rounding.
      EXPECT_GE(took, std::chrono::milliseconds(250));
    }
    struct termios after {};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    // Raw mode works by clearing flags such as echo and line buffering here and by setting VMIN,
    // so these two fields would show modes left unrestored.
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    close(master);
    close(slave);
  }
}

TEST(ParseCoverSetting, WordsOfTheSetting) {
  // nullopt is returned both for "detect it" and for an unknown word, so `ok` is what separates
  // them. It starts false here and is true before "blocks" is parsed, so each outcome has to be
  // written by the call.
  bool ok = false;
  EXPECT_EQ(ParseCoverSetting("auto", ok), std::nullopt);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ParseCoverSetting("", ok), std::nullopt);
  EXPECT_TRUE(ok);
  for (CoverMode mode :
       {CoverMode::kOff, CoverMode::kSymbols, CoverMode::kKitty, CoverMode::kSixel, CoverMode::kIterm}) {
    // Going through CoverModeName ties the two functions together: a mode whose printed name is
    // not accepted as a setting fails here.
    EXPECT_EQ(ParseCoverSetting(CoverModeName(mode), ok), mode);
    EXPECT_TRUE(ok);
  }
  EXPECT_EQ(ParseCoverSetting("blocks", ok), std::nullopt);
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace melko::cover
