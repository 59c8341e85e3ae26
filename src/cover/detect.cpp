/*
 * Decides how covers can be drawn on the current terminal. AskTerminal sends two queries and
 * gathers the reply, and ParseAnswers picks the two answers out of the bytes. DetectCoverOutput
 * takes those answers as arguments and weighs them with the environment and a forced mode, doing
 * no terminal input or output itself. Colours are settled before the mode, because a terminal
 * without colours gets no picture protocol.
 */
#include "cover/detect.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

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
  // The bound includes size() because a trailing ';' puts `at` right at the end, where substr
  // still works and gives an empty item. Items are compared whole, so 64 or 14 does not pass for
  // 4.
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
  // COLORTERM is tested before the 256-colour names: TERM=xterm-256color with COLORTERM=truecolor
  // gives true colour.
  if (colorterm == "truecolor" || colorterm == "24bit" || Contains(term, "direct")) return CoverColors::kTrueColor;
  if (Contains(term, "256color") || Contains(term, "kitty")) return CoverColors::kAnsi256;
  return CoverColors::kAnsi16;
}

}  // namespace

std::optional<CoverMode> ParseCoverSetting(std::string_view text, bool& ok) {
  // `ok` tells the two nullopt results apart: automatic detection leaves it true, an unknown word
  // sets it false.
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

bool PicturesMayReach(const Environment& env) {
  const std::string term = env("TERM").value_or("");
  // rfind with position 0 tests for a prefix, so "screen-256color" and "tmux-256color" match as
  // well.
  return !env("TMUX").has_value() && term.rfind("screen", 0) != 0 && term.rfind("tmux", 0) != 0;
}

TerminalAnswers ParseAnswers(std::string_view bytes) {
  TerminalAnswers out;
  // The 31 is the id AskTerminal puts in its query; the two must change together.
  out.kitty = bytes.find("\x1b_Gi=31;OK") != std::string_view::npos;
  const auto start = bytes.find("\x1b[?");
  if (start != std::string_view::npos) {
    const auto end = bytes.find('c', start);
    // Without the closing 'c' the answer has only partly arrived. The field stays empty, which
    // keeps AskTerminal reading.
    if (end != std::string_view::npos) out.device_attributes = std::string(bytes.substr(start, end - start + 1));
  }
  return out;
}

TerminalAnswers AskTerminal(int in_fd, int out_fd, std::chrono::milliseconds wait) {
  struct termios saved {};
  const bool tty = isatty(in_fd) != 0 && tcgetattr(in_fd, &saved) == 0;
  if (tty) {
    struct termios raw = saved;
    // The answers carry no newline, so line mode would hold them back, and echo would print them
    // on the screen.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(in_fd, TCSANOW, &raw);
  }
  // A one-pixel picture queried, not drawn (a=q), then the attributes.
  const std::string_view query = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";
  std::string_view left = query;
  // write may take only part of the query. If it fails, `left` stays non-empty and the read loop
  // is skipped, since no full query went out.
  while (!left.empty()) {
    const ssize_t n = write(out_fd, left.data(), left.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    left.remove_prefix(static_cast<std::size_t>(n));
  }
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // The attributes query is sent last, so once its answer is in, no graphics answer is expected to
  // follow.
  while (left.empty() && ParseAnswers(got).device_attributes.empty()) {
    // Rounded up so that a remainder of 0.4 ms still polls for 1 ms instead of ending early. The
    // deadline is fixed before the loop, so retries do not extend the wait.
    const auto remaining =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (remaining <= 0) break;
    struct pollfd fd {
      in_fd, POLLIN, 0
    };
    const int ready = poll(&fd, 1, static_cast<int>(remaining));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[256];
    const ssize_t n = read(in_fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
    if (got.size() > 4096) break;  // no terminal answers at such length
  }
  // The breaks above all lead here, so the terminal gets its settings back after a timeout or a
  // read error too.
  if (tty) tcsetattr(in_fd, TCSANOW, &saved);
  return ParseAnswers(got);
}

CoverOutput DetectCoverOutput(const Environment& env, std::optional<CoverMode> forced,
                              std::string_view device_attributes, bool kitty_answered) {
  CoverOutput out;
  out.colors = ColorsOf(env);
  // NO_COLOR (any value but empty) asks for no colour at all: plain symbols, never a picture.
  if (const auto no_color = env("NO_COLOR"); no_color && !no_color->empty()) out.colors = CoverColors::kNone;
  if (forced) {
    out.mode = *forced;
    // A forced picture mode gives way to symbols when there are no colours; a forced "off" stays
    // off.
    if (out.colors == CoverColors::kNone && out.mode != CoverMode::kOff) out.mode = CoverMode::kSymbols;
    return out;
  }
  if (out.colors == CoverColors::kNone) {
    out.mode = env("TERM").value_or("") == "dumb" ? CoverMode::kOff : CoverMode::kSymbols;
    return out;
  }
  const std::string term = env("TERM").value_or("");
  const std::string program = env("TERM_PROGRAM").value_or("");
  // Variables such as KITTY_WINDOW_ID can be inherited by a shell inside tmux, so this test comes
  // before they are looked at.
  if (PicturesMayReach(env)) {
    if (kitty_answered || env("KITTY_WINDOW_ID").has_value() || term == "xterm-kitty" || program == "ghostty" ||
        term == "xterm-ghostty") {
      out.mode = CoverMode::kKitty;
      return out;
    }
    // Reached only when nothing pointed to kitty: WezTerm gets kKitty if it answered the graphics
    // query, else kIterm, even when its attributes list sixel.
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
