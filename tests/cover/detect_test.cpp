// Which output a terminal gets, from a setting and its environment.
#include "cover/detect.hpp"

#include <gtest/gtest.h>

#include <map>

namespace melko::cover {
namespace {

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
  struct Case {
    std::map<std::string, std::string> env;
    std::string answer;
    CoverOutput want;
  };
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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetectCoverOutput(EnvOf(c.env), std::nullopt, c.answer), c.want)
        << (c.env.count("TERM") ? c.env.at("TERM") : "") << " " << c.env.size();
  }
}

TEST(DetectCoverOutput, ASettingForcesTheModeButNoColourStaysPlain) {
  const Environment env = EnvOf({{"TERM", "xterm-256color"}});
  EXPECT_EQ(DetectCoverOutput(env, CoverMode::kOff).mode, CoverMode::kOff);
  EXPECT_EQ(DetectCoverOutput(env, CoverMode::kSixel).mode, CoverMode::kSixel);
  EXPECT_EQ(DetectCoverOutput(EnvOf({{"TERM", "xterm-kitty"}}), CoverMode::kSymbols).mode, CoverMode::kSymbols);
  EXPECT_EQ(DetectCoverOutput(EnvOf({{"TERM", "xterm"}, {"NO_COLOR", "1"}}), CoverMode::kKitty),
            (CoverOutput{CoverMode::kSymbols, CoverColors::kNone}));
}

TEST(ParseCoverSetting, WordsOfTheSetting) {
  bool ok = false;
  EXPECT_EQ(ParseCoverSetting("auto", ok), std::nullopt);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ParseCoverSetting("", ok), std::nullopt);
  EXPECT_TRUE(ok);
  for (CoverMode mode :
       {CoverMode::kOff, CoverMode::kSymbols, CoverMode::kKitty, CoverMode::kSixel, CoverMode::kIterm}) {
    EXPECT_EQ(ParseCoverSetting(CoverModeName(mode), ok), mode);
    EXPECT_TRUE(ok);
  }
  EXPECT_EQ(ParseCoverSetting("blocks", ok), std::nullopt);
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace melko::cover
