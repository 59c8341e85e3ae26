/*
 * Lays out a block of text and wraps it in colours, padding, a border and margins. The setters
 * each change one part of a copy, and nothing is drawn until rendering, which works from the
 * inside out: split and fit the lines, pad and colour them, frame them, then surround them with
 * plain blanks. Each layer relies on the lines of the one before having equal width. Colouring is
 * done line by line, so no colour runs over a line break into a border or margin.
 */
#include "term/style.hpp"

#include <algorithm>
#include <vector>

#include "term/width.hpp"

namespace melko::term {
namespace {

// Gives at least one line: "" yields one empty line, and "a\n" yields "a" and an empty line. The
// "\r" of a "\r\n" is dropped, as it would send the cursor back to the start of the line.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('\n', start);
    std::string line(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Tabs would move the terminal's cursor to places the width count knows nothing of.
    std::size_t tab = 0;
    while ((tab = line.find('\t', tab)) != std::string::npos) line.replace(tab, 1, "    ");
    lines.push_back(std::move(line));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

Border NormalBorder() { return {"─", "─", "│", "│", "┌", "┐", "└", "┘"}; }
Border RoundedBorder() { return {"─", "─", "│", "│", "╭", "╮", "╰", "╯"}; }
Border ThickBorder() { return {"━", "━", "┃", "┃", "┏", "┓", "┗", "┛"}; }
Border DoubleBorder() { return {"═", "═", "║", "║", "╔", "╗", "╚", "╝"}; }
Border HiddenBorder() { return {" ", " ", " ", " ", " ", " ", " ", " "}; }

Style Style::Foreground(Color color) const {
  Style s = *this;
  s.text_.fg = color;
  return s;
}
Style Style::Background(Color color) const {
  Style s = *this;
  s.text_.bg = color;
  return s;
}
Style Style::Bold(bool on) const {
  Style s = *this;
  s.text_.bold = on;
  return s;
}
Style Style::Faint(bool on) const {
  Style s = *this;
  s.text_.faint = on;
  return s;
}
Style Style::Italic(bool on) const {
  Style s = *this;
  s.text_.italic = on;
  return s;
}
Style Style::Underline(bool on) const {
  Style s = *this;
  s.text_.underline = on;
  return s;
}
Style Style::Reverse(bool on) const {
  Style s = *this;
  s.text_.reverse = on;
  return s;
}

Style Style::Padding(int all) const { return Padding(all, all, all, all); }
Style Style::Padding(int vertical, int horizontal) const { return Padding(vertical, horizontal, vertical, horizontal); }
Style Style::Padding(int top, int right, int bottom, int left) const {
  Style s = *this;
  // Negative sizes become 0 because Render uses these numbers as string lengths, where a negative
  // int would turn into a huge size_t.
  s.padding_ = {std::max(0, top), std::max(0, right), std::max(0, bottom), std::max(0, left)};
  return s;
}
Style Style::Margin(int all) const { return Margin(all, all, all, all); }
Style Style::Margin(int vertical, int horizontal) const { return Margin(vertical, horizontal, vertical, horizontal); }
Style Style::Margin(int top, int right, int bottom, int left) const {
  Style s = *this;
  s.margin_ = {std::max(0, top), std::max(0, right), std::max(0, bottom), std::max(0, left)};
  return s;
}

Style Style::Border(const term::Border& border) const { return Border(border, true, true, true, true); }
// Sets all four side flags anew, so a second call replaces the sides of the first instead of
// adding to them.
Style Style::Border(const term::Border& border, bool top, bool right, bool bottom, bool left) const {
  Style s = *this;
  s.border_ = border;
  s.border_top_ = top;
  s.border_right_ = right;
  s.border_bottom_ = bottom;
  s.border_left_ = left;
  return s;
}
Style Style::BorderForeground(Color color) const {
  Style s = *this;
  s.border_fg_ = color;
  return s;
}
Style Style::Width(int cells) const {
  Style s = *this;
  // A negative width becomes 0, which Render takes as no fixed width.
  s.width_ = std::max(0, cells);
  return s;
}

// A side that is switched off takes no columns even if border_ holds a piece for it. A drawn side
// counts in cells, not bytes: "│" is three bytes in UTF-8 but one column.
int Style::BorderWidth(bool left) const {
  if (left) return border_left_ ? StringWidth(border_.left) : 0;
  return border_right_ ? StringWidth(border_.right) : 0;
}

int Style::HorizontalFrameSize() const {
  return margin_.left + margin_.right + padding_.left + padding_.right + BorderWidth(true) + BorderWidth(false);
}

int Style::VerticalFrameSize() const {
  const int border = (border_top_ ? 1 : 0) + (border_bottom_ ? 1 : 0);
  return margin_.top + margin_.bottom + padding_.top + padding_.bottom + border;
}

std::string Style::Render(std::string_view text) const { return Render(text, DefaultColorProfile()); }

// For "hi" with Padding(0, 1) and a normal border, content_width is 2, inner_width 4 and
// outer_width 6, and the result has three lines of 6 cells each.
std::string Style::Render(std::string_view text, ColorProfile profile) const {
  std::vector<std::string> lines = SplitLines(text);

  // The text block: every line as wide as the widest (or the fixed width), padded inside.
  int content_width = 0;
  if (width_ > 0) {
    // The fixed width includes the padding: Width(20) with Padding(0, 2) leaves 16 cells for text.
    // If the padding alone is wider, no text remains and the block is as wide as its padding.
    content_width = std::max(0, width_ - padding_.left - padding_.right);
    for (auto& line : lines) line = Truncate(line, content_width);
  } else {
    for (const auto& line : lines) content_width = std::max(content_width, StringWidth(line));
  }
  const int inner_width = content_width + padding_.left + padding_.right;
  std::vector<std::string> block;
  block.reserve(lines.size() + static_cast<std::size_t>(padding_.top + padding_.bottom));
  const std::string blank_inner(static_cast<std::size_t>(inner_width), ' ');
  for (int i = 0; i < padding_.top; ++i) block.push_back(blank_inner);
  for (const auto& line : lines) {
    std::string padded(static_cast<std::size_t>(padding_.left), ' ');
    padded += PadRight(line, content_width);
    padded.append(static_cast<std::size_t>(padding_.right), ' ');
    block.push_back(std::move(padded));
  }
  for (int i = 0; i < padding_.bottom; ++i) block.push_back(blank_inner);
  // Colouring comes after padding so that the background covers the padding too; the margins are
  // added later and keep the terminal's own look.
  for (auto& line : block) line = Colorize(line, text_, profile);

  // The border around the block.
  CellStyle border_style;
  border_style.fg = border_fg_;
  auto edge = [&](const std::string& left, const std::string& fill, const std::string& right, bool has_left,
                  bool has_right) {
    std::string line;
    if (has_left) line += left;
    // The fill is repeated once per inner cell, so a piece of another width would make the edge
    // longer or shorter than the lines. Corners depend on their side's flag for the same reason:
    // without a left side, the lines have no left column either.
    line += Repeat(fill, inner_width);
    if (has_right) line += right;
    return Colorize(line, border_style, profile);
  };
  std::vector<std::string> framed;
  framed.reserve(block.size() + 2);
  if (border_top_)
    framed.push_back(edge(border_.top_left, border_.top, border_.top_right, border_left_, border_right_));
  // Coloured apart from the text, so the border keeps its own colour and takes none of the text's
  // attributes.
  const std::string left = border_left_ ? Colorize(border_.left, border_style, profile) : "";
  const std::string right = border_right_ ? Colorize(border_.right, border_style, profile) : "";
  for (auto& line : block) framed.push_back(left + line + right);
  if (border_bottom_)
    framed.push_back(edge(border_.bottom_left, border_.bottom, border_.bottom_right, border_left_, border_right_));

  // Margins: plain blanks around everything.
  const int outer_width = inner_width + BorderWidth(true) + BorderWidth(false);
  const std::string margin_left(static_cast<std::size_t>(margin_.left), ' ');
  const std::string margin_right(static_cast<std::size_t>(margin_.right), ' ');
  const std::string blank_outer(static_cast<std::size_t>(outer_width + margin_.left + margin_.right), ' ');
  std::string out;
  bool first = true;
  auto add = [&](const std::string& line) {
    // The break goes before every line but the first, so the result doesn't end in a newline.
    if (!first) out.push_back('\n');
    first = false;
    out += line;
  };
  for (int i = 0; i < margin_.top; ++i) add(blank_outer);
  for (const auto& line : framed) add(margin_left + line + margin_right);
  for (int i = 0; i < margin_.bottom; ++i) add(blank_outer);
  return out;
}

// A piece of text that was coloured earlier ends in a reset, which would also end this style for
// whatever follows it. With start as S and the reset as R, "aRb" therefore becomes "SaRSbR".
std::string Colorize(std::string_view text, const CellStyle& style, ColorProfile profile) {
  const std::string start = SgrSequence(style, profile);
  // With no codes to set, the text is returned unchanged, without a reset at its end.
  if (start.empty() || text.empty()) return std::string(text);
  std::string out = start;
  std::size_t pos = 0;
  while (true) {
    const std::size_t reset = text.find(kSgrReset, pos);
    if (reset == std::string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    out.append(text.substr(pos, reset + kSgrReset.size() - pos));
    out.append(start);
    pos = reset + kSgrReset.size();
  }
  out.append(kSgrReset);
  return out;
}

}  // namespace melko::term
