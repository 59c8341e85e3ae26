#include "cover/detect.hpp"

namespace melko::cover {
namespace {

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Whether the attribute list of a primary device attributes answer ("\x1b[?62;4;22c") holds 4.
bool AnswersSixel(std::string_view answer) {
  const auto start = answer.find("[?");
  if (start == std::string_view::npos) return false;
  std::string_view list = answer.substr(start + 2);
  const auto end = list.find('c');
  if (end == std::string_view::npos) return false;
  list = list.substr(0, end);
  std::size_t at = 0;
  while (at <= list.size()) {
    const auto semi = list.find(';', at);
    const std::string_view item = list.substr(at, semi == std::string_view::npos ? std::string_view::npos : semi - at);
    if (item == "4") return true;
    if (semi == std::string_view::npos) break;
    at = semi + 1;
  }
  return false;
}

CoverColors ColorsOf(const Environment& env) {
  const std::string term = env("TERM").value_or("");
  const std::string colorterm = env("COLORTERM").value_or("");
  if (term == "dumb" || term.ends_with("-mono") || term.ends_with("-m")) return CoverColors::kNone;
  if (colorterm == "truecolor" || colorterm == "24bit" || Contains(term, "direct")) return CoverColors::kTrueColor;
  if (Contains(term, "256color") || Contains(term, "kitty")) return CoverColors::kAnsi256;
  return CoverColors::kAnsi16;
}

}  // namespace

std::optional<CoverMode> ParseCoverSetting(std::string_view text, bool& ok) {
  ok = true;
  if (text.empty() || text == "auto") return std::nullopt;
  for (CoverMode mode : {CoverMode::kOff, CoverMode::kSymbols, CoverMode::kKitty, CoverMode::kSixel, CoverMode::kIterm})
    if (text == CoverModeName(mode)) return mode;
  ok = false;
  return std::nullopt;
}

std::string_view CoverModeName(CoverMode mode) {
  switch (mode) {
    case CoverMode::kOff:
      return "off";
    case CoverMode::kSymbols:
      return "symbols";
    case CoverMode::kKitty:
      return "kitty";
    case CoverMode::kSixel:
      return "sixel";
    case CoverMode::kIterm:
      return "iterm";
  }
  return "off";
}

CoverOutput DetectCoverOutput(const Environment& env, std::optional<CoverMode> forced,
                              std::string_view device_attributes) {
  CoverOutput out;
  out.colors = ColorsOf(env);
  // NO_COLOR (any value but empty) asks for no colour at all: plain symbols, never a picture.
  if (const auto no_color = env("NO_COLOR"); no_color && !no_color->empty()) out.colors = CoverColors::kNone;
  if (forced) {
    out.mode = *forced;
    if (out.colors == CoverColors::kNone && out.mode != CoverMode::kOff) out.mode = CoverMode::kSymbols;
    return out;
  }
  if (out.colors == CoverColors::kNone) {
    out.mode = env("TERM").value_or("") == "dumb" ? CoverMode::kOff : CoverMode::kSymbols;
    return out;
  }
  const std::string term = env("TERM").value_or("");
  const std::string program = env("TERM_PROGRAM").value_or("");
  // Inside tmux or screen the outer terminal's protocols do not reach the screen.
  const bool multiplexed = env("TMUX").has_value() || term.rfind("screen", 0) == 0 || term.rfind("tmux", 0) == 0;
  if (!multiplexed) {
    if (env("KITTY_WINDOW_ID").has_value() || term == "xterm-kitty" || program == "ghostty" ||
        term == "xterm-ghostty") {
      out.mode = CoverMode::kKitty;
      return out;
    }
    if (program == "iTerm.app" || program == "WezTerm" || env("ITERM_SESSION_ID").has_value()) {
      out.mode = CoverMode::kIterm;
      return out;
    }
    if (AnswersSixel(device_attributes) || Contains(term, "mlterm") || Contains(term, "foot")) {
      out.mode = CoverMode::kSixel;
      return out;
    }
  }
  out.mode = CoverMode::kSymbols;
  return out;
}

}  // namespace melko::cover
