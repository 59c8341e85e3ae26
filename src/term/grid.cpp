/*
 * Lays styled text out into a fixed rectangle of cells and reads it back as plain text. Parse
 * walks the input once, carrying a cursor and a current style; the style persists across line
 * breaks until another SGR sequence changes it. Cells are stored row by row, and neither At nor
 * Mutable checks its coordinates, so callers must stay inside the grid.
 */
#include "term/grid.hpp"

#include <algorithm>

#include "term/utf8.hpp"
#include "term/width.hpp"

namespace melko::term {

Grid::Grid(int width, int height)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {}

const Cell& Grid::At(int x, int y) const {
  return cells_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

Cell& Grid::Mutable(int x, int y) {
  return cells_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

Grid Grid::Parse(std::string_view view, int width, int height) {
  Grid grid(width, height);
  CellStyle style;
  int x = 0;
  int y = 0;
  std::size_t pos = 0;
  while (pos < view.size() && y < grid.height_) {
    const char c = view[pos];
    if (c == '\n') {
      ++y;
      x = 0;
      ++pos;
      continue;
    }
    if (const std::size_t esc = EscapeLength(view, pos)) {
      // The shortest match is "ESC [ m" at three bytes, which passes on an empty parameter string.
      if (esc >= 3 && view[pos + 1] == '[' && view[pos + esc - 1] == 'm')
        ApplySgrParameters(style, view.substr(pos + 2, esc - 3));
      pos += esc;
      continue;
    }
    const DecodedRune r = DecodeRune(view.substr(pos));
    pos += r.size;
    if (r.valid && r.rune == '\t') {
      // Tab stops are four columns apart: from x = 5 the next is (5 / 4 + 1) * 4 = 8.
      const int next = (x / 4 + 1) * 4;
      for (; x < next && x < grid.width_; ++x) grid.Mutable(x, y) = Cell{" ", 1, style};
      continue;
    }
    const char32_t rune = r.valid ? r.rune : kReplacementChar;
    const int w = RuneWidth(rune);
    if (w == 0) {
      // Combining marks join the character before them; controls are dropped.
      if (rune >= 0x20 && x > 0 && x <= grid.width_) {
        // The cell to the left may be the empty second half of a wide character; the mark belongs
        // to the first half.
        int at = x - 1;
        if (grid.Mutable(at, y).width == 0 && at > 0) --at;
        AppendRune(grid.Mutable(at, y).text, rune);
      }
      continue;
    }
    // A wide character with only one column left is cut whole, never split.
    if (x + w > grid.width_) {
      x += w;  // past the right edge: cut
      continue;
    }
    grid.Mutable(x, y) = Cell{EncodeRune(rune), w, style};
    if (w == 2) grid.Mutable(x + 1, y) = Cell{"", 0, style};
    x += w;
  }
  return grid;
}

std::string Grid::Line(int y) const {
  std::string out;
  for (int x = 0; x < width_; ++x) out += At(x, y).text;
  const std::size_t end = out.find_last_not_of(' ');
  out.erase(end == std::string::npos ? 0 : end + 1);
  return out;
}

std::string Grid::PlainText() const {
  std::string out;
  for (int y = 0; y < height_; ++y) {
    if (y > 0) out.push_back('\n');
    out += Line(y);
  }
  return out;
}

}  // namespace melko::term
