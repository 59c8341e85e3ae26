// Pictures a terminal draws itself over a rectangle of cells (kitty's graphics protocol, sixel,
// iTerm's inline images). They are written after the frame, at their cells, outside the grid: the
// grid holds blanks there, and a picture that goes or changes is cleared before the next is drawn.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace melko::term {

struct Picture {
  int x = 0;  // the top left cell, from 0
  int y = 0;
  int columns = 0;  // the cells it covers
  int rows = 0;
  std::shared_ptr<const std::string> sequence;  // what draws it at the cursor

  // The same drawing at the same place (a drawing is known by its sequence's address).
  friend bool operator==(const Picture& a, const Picture& b) {
    return a.x == b.x && a.y == b.y && a.columns == b.columns && a.rows == b.rows && a.sequence == b.sequence;
  }
};

// What a terminal does to go from the pictures `shown` to `next`.
struct PicturePlan {
  std::string clear;              // written before the frame is drawn again: kitty's pictures go
  std::vector<int> redraw_lines;  // lines whose cells are written anew (sixel and iTerm pictures stay
                                  // until their cells are overwritten)
  std::string draw;               // written after the frame: each picture at its place, the cursor and
                                  // its style kept as they were
};

// Nothing when `next` is `shown` and the screen still shows them (`cleared` false); else the old
// pictures cleared and the new ones drawn.
PicturePlan PlanPictures(const std::vector<Picture>& shown, const std::vector<Picture>& next, bool cleared);

}  // namespace melko::term
