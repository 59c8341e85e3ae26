// Which cover output a terminal gets: from a setting, its environment and, where known, its
// answer to the primary device attributes query.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "base/env.hpp"

namespace melko::cover {

enum class CoverMode {
  kOff,      // no covers
  kSymbols,  // Unicode block symbols in cells
  kKitty,    // kitty's graphics protocol
  kSixel,    // sixel graphics
  kIterm,    // iTerm's inline images
};

enum class CoverColors {
  kNone,       // symbols only (NO_COLOR, monochrome terminals)
  kAnsi16,     // the 16 colours
  kAnsi256,    // the 256-colour palette
  kTrueColor,  // 24-bit colours
};

struct CoverOutput {
  CoverMode mode = CoverMode::kOff;
  CoverColors colors = CoverColors::kNone;
  // A cell's pixels, which pictures of the graphics protocols are drawn at (the terminal's own when
  // it tells them, else a usual 10 x 20).
  int cell_width = 10;
  int cell_height = 20;
  friend bool operator==(const CoverOutput&, const CoverOutput&) = default;
};

// "auto", "off", "symbols", "kitty", "sixel", "iterm" as a setting gives: nullopt for "auto"
// (detect), the mode otherwise; `ok` false for another word.
std::optional<CoverMode> ParseCoverSetting(std::string_view text, bool& ok);
std::string_view CoverModeName(CoverMode mode);

// The output for this terminal. `forced` is the setting's mode (nullopt: detect). `device_attributes`
// is the terminal's answer to "ESC [ c" ("" when not asked): a 4 among its attributes is sixel.
// NO_COLOR takes colours away, and with them the graphics protocols, leaving plain symbols;
// TERM=dumb or a monochrome TERM gives plain symbols too.
// `kitty_answered`: the terminal answered a query of kitty's graphics protocol.
CoverOutput DetectCoverOutput(const Environment& env, std::optional<CoverMode> forced,
                              std::string_view device_attributes = "", bool kitty_answered = false);

// False inside tmux or screen (whose TERM or TMUX say so): the outer terminal's pictures do not
// reach the screen, and its answers are not its own.
bool PicturesMayReach(const Environment& env);

// What a terminal answered to AskTerminal's queries.
struct TerminalAnswers {
  bool kitty = false;             // it answered the graphics query with OK
  std::string device_attributes;  // its primary device attributes ("\x1b[?62;4c"), "" for none
};
TerminalAnswers ParseAnswers(std::string_view bytes);
// Writes a query of kitty's graphics protocol and the primary device attributes query to
// `out_fd`, and reads the answers from `in_fd` (in raw mode when it is a terminal, given back
// as it was) until the attributes come, at most `wait`. Every terminal answers the second, so
// a terminal that knows neither costs one round trip.
TerminalAnswers AskTerminal(int in_fd, int out_fd, std::chrono::milliseconds wait);

}  // namespace melko::cover
