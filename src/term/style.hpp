// Styles: colours and attributes, padding, borders and margins around a block of text.
#pragma once

#include <string>
#include <string_view>

#include "term/color.hpp"
#include "term/sgr.hpp"

namespace melko::term {

// The pieces a border is drawn with; each should be one cell wide (or empty for no such piece).
struct Border {
  std::string top;           // repeated along the top edge
  std::string bottom;        // repeated along the bottom edge
  std::string left;          // the left edge of every line
  std::string right;         // the right edge of every line
  std::string top_left;      // corner
  std::string top_right;     // corner
  std::string bottom_left;   // corner
  std::string bottom_right;  // corner
};

// "─ │ ┌ ┐ └ ┘"
Border NormalBorder();
// "─ │ ╭ ╮ ╰ ╯"
Border RoundedBorder();
// "━ ┃ ┏ ┓ ┗ ┛"
Border ThickBorder();
// "═ ║ ╔ ╗ ╚ ╝"
Border DoubleBorder();
// Blanks: takes the room of a border without drawing one.
Border HiddenBorder();

// Sizes on the four sides of a block, in cells (columns left and right, lines above and below).
struct Sides {
  int top = 0;     // lines above
  int right = 0;   // columns on the right
  int bottom = 0;  // lines below
  int left = 0;    // columns on the left
};

// A look for a block of text. A value type: every setter returns a changed copy, so styles chain:
//   Style().Margin(0, 2).Border(DoubleBorder()).Render(text)
class Style {
 public:
  // Foreground colour of the text.
  [[nodiscard]] Style Foreground(Color color) const;
  // Background colour of the text and its padding.
  [[nodiscard]] Style Background(Color color) const;
  // Bold text.
  [[nodiscard]] Style Bold(bool on = true) const;
  // Dimmed text.
  [[nodiscard]] Style Faint(bool on = true) const;
  // Italic text.
  [[nodiscard]] Style Italic(bool on = true) const;
  // Underlined text.
  [[nodiscard]] Style Underline(bool on = true) const;
  // Foreground and background swapped.
  [[nodiscard]] Style Reverse(bool on = true) const;

  // Blank space inside the border, the same on all sides.
  [[nodiscard]] Style Padding(int all) const;
  // Blank space inside the border: lines above and below, columns left and right.
  [[nodiscard]] Style Padding(int vertical, int horizontal) const;
  // Blank space inside the border, side by side.
  [[nodiscard]] Style Padding(int top, int right, int bottom, int left) const;
  // Blank space outside the border, the same on all sides.
  [[nodiscard]] Style Margin(int all) const;
  // Blank space outside the border: lines above and below, columns left and right.
  [[nodiscard]] Style Margin(int vertical, int horizontal) const;
  // Blank space outside the border, side by side.
  [[nodiscard]] Style Margin(int top, int right, int bottom, int left) const;

  // A border on all four sides.
  [[nodiscard]] Style Border(const term::Border& border) const;
  // A border on the chosen sides only.
  [[nodiscard]] Style Border(const term::Border& border, bool top, bool right, bool bottom, bool left) const;
  // Colour of the border.
  [[nodiscard]] Style BorderForeground(Color color) const;

  // Width of the text plus its padding, in cells: shorter lines are padded, longer ones cut (0: as wide as the text).
  [[nodiscard]] Style Width(int cells) const;

  // The colours and attributes of the text.
  const CellStyle& text_style() const { return text_; }
  // The padding on each side.
  const Sides& padding() const { return padding_; }
  // The margin on each side.
  const Sides& margin() const { return margin_; }

  // Columns the style adds around the text: margins, border and padding, left and right.
  int HorizontalFrameSize() const;
  // Lines the style adds around the text: margins, border and padding, above and below.
  int VerticalFrameSize() const;

  // Renders `text` (lines separated by "\n") with the default colour profile.
  std::string Render(std::string_view text) const;
  // Renders `text` with the given colour profile.
  std::string Render(std::string_view text, ColorProfile profile) const;

 private:
  int BorderWidth(bool left) const;

  CellStyle text_;
  Sides padding_;
  Sides margin_;
  term::Border border_;
  bool border_top_ = false;
  bool border_right_ = false;
  bool border_bottom_ = false;
  bool border_left_ = false;
  Color border_fg_;
  int width_ = 0;
};

// Wraps one line of `text` in the SGR sequence of `style`, re-applying it after every reset inside `text`.
std::string Colorize(std::string_view text, const CellStyle& style, ColorProfile profile);

}  // namespace melko::term
