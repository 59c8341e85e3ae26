// An off-screen grid of cells: what a view looks like on a terminal of a given size.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "term/sgr.hpp"

namespace melko::term {

// One terminal cell.
struct Cell {
  std::string text = " ";  // the character drawn here (UTF-8, with any combining marks); empty on the
                           // second cell of a wide character
  int width = 1;           // cells the character takes: 1 or 2 (0 on the second cell of a wide one)
  CellStyle style;         // how it is drawn

  friend bool operator==(const Cell&, const Cell&) = default;
};

// A rectangle of cells, filled from a view's text (with its escape sequences) the way a terminal would.
class Grid {
 public:
  // An empty grid of blanks.
  Grid(int width, int height);

  // Lays `view` out on a grid of `width` x `height`: lines past the bottom and cells past the right edge are cut,
  // SGR sequences set the style of the cells that follow, other escape sequences and controls are dropped.
  static Grid Parse(std::string_view view, int width, int height);

  // Columns.
  int width() const { return width_; }
  // Lines.
  int height() const { return height_; }
  // The cell at column x, line y (both from 0).
  const Cell& At(int x, int y) const;

  // The text of line y without styles, trailing blanks removed.
  std::string Line(int y) const;
  // All lines without styles, trailing blanks removed, joined by "\n".
  std::string PlainText() const;

  friend bool operator==(const Grid&, const Grid&) = default;

 private:
  Cell& Mutable(int x, int y);

  int width_ = 0;
  int height_ = 0;
  std::vector<Cell> cells_;
};

}  // namespace melko::term
