// Drawing a cover for a terminal through chafa: lines of Unicode symbols with colours, or one
// image sequence for a terminal with a graphics protocol.
#pragma once

#include <string>
#include <vector>

#include "base/error.hpp"
#include "cover/decode.hpp"
#include "cover/detect.hpp"

namespace melko::cover {

struct Rendered {
  int columns = 0;                 // cells the cover takes
  int rows = 0;                    // lines the cover takes
  std::vector<std::string> lines;  // symbols: one line of text (with SGR colours) per row
  std::string image;               // graphics: the escape sequence that draws the picture
};

// `pixels` fitted into `columns` x `rows` cells (a cell twice as high as wide, the picture's
// shape kept) in `output`'s mode. Fails when chafa cannot be loaded or the mode is kOff.
Result<Rendered> RenderCover(const Pixels& pixels, int columns, int rows, const CoverOutput& output);

// The cells a picture of `width` x `height` pixels takes at most in `columns` x `rows`.
void FitCells(int width, int height, int& columns, int& rows);

}  // namespace melko::cover
