// Decoding covers and drawing them through chafa; what is no picture, or too large a one, is refused.
#include "cover/render.hpp"

#include <gtest/gtest.h>

#include "cover/decode.hpp"
#include "emulator/images.hpp"
#include "term/grid.hpp"

namespace melko::cover {
namespace {

TEST(DecodeJpeg, ARealCoverDecodesToItsSize) {
  const auto pixels = DecodeJpeg(emulator::MakeCoverJpeg("seed", 300));
  ASSERT_TRUE(pixels) << pixels.error().message();
  EXPECT_EQ(pixels->width, 300);
  EXPECT_EQ(pixels->height, 300);
  // Four bytes for each pixel with no row padding: 300 x 300 x 4 = 360000.
  EXPECT_EQ(pixels->rgba.size(), 300u * 300u * 4u);
}

TEST(DecodeJpeg, RefusesWhatIsNoPictureOrTooLargeAOne) {
  const std::string good = emulator::MakeCoverJpeg("seed", 64);
  struct Case {
    std::string name;
    std::string bytes;
  };
  // The bad inputs fail at different depths: no JPEG start, a start with no picture behind it, a
  // real picture that breaks off, and a valid start whose total length is four bytes over
  // kMaxCoverBytes.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"text", "<html>not found</html>"},
      {"a JPEG start and nothing else", "\xff\xd8\xff\xe0 only the first bytes look like a picture"},
      {"cut in half", good.substr(0, good.size() / 2)},
      {"over the size cap", std::string("\xff\xd8\xff\xe0", 4) + std::string(kMaxCoverBytes, '\0')},
  };
  for (const Case& c : cases) EXPECT_FALSE(DecodeJpeg(c.bytes)) << c.name;
}

// A cell counts as one unit wide and two high. A square picture in 60x20 is limited by its 20
// rows, 40 units high, so it gets 40 columns; in 20x20 the 20 columns limit it and 10 rows are
// enough. An area without columns gives 0x0.
TEST(FitCells, KeepsThePicturesShapeInCellsTwiceAsHighAsWide) {
  struct Case {
    int width, height, columns, rows, want_columns, want_rows;
  };
  for (const Case& c : std::vector<Case>{{640, 640, 60, 20, 40, 20},
                                         {640, 640, 20, 20, 20, 10},
                                         {640, 320, 80, 20, 80, 20},
                                         {100, 100, 0, 10, 0, 0}}) {
    // FitCells takes the area and writes the fitted size into the same variables, so copies are
    // passed and the case keeps its input for the message.
    int columns = c.columns, rows = c.rows;
    FitCells(c.width, c.height, columns, rows);
    EXPECT_EQ(columns, c.want_columns) << c.columns << "x" << c.rows;
    EXPECT_EQ(rows, c.want_rows) << c.columns << "x" << c.rows;
  }
}

// The characters of a rendered cover, without its colours.
std::string PlainOf(const Rendered& r) {
  std::string all;
  for (const std::string& line : r.lines) all += line + "\n";
  return term::Grid::Parse(all, r.columns, r.rows).PlainText();
}

TEST(RenderCover, SymbolsFillTheAreaWithBlocksInColourOrPlain) {
  const auto pixels = DecodeJpeg(emulator::MakeCoverJpeg("seed", 300));
  ASSERT_TRUE(pixels);
  for (CoverColors colors :
       {CoverColors::kTrueColor, CoverColors::kAnsi256, CoverColors::kAnsi16, CoverColors::kNone}) {
    const auto r = RenderCover(*pixels, 30, 10, {CoverMode::kSymbols, colors});
    ASSERT_TRUE(r) << r.error().message();
    // The square cover is offered 30x10 cells, and 10 rows match 20 columns, so the width shrinks.
    EXPECT_EQ(r->columns, 20);
    EXPECT_EQ(r->rows, 10);
    ASSERT_EQ(r->lines.size(), 10u);
    // Row 5 of 10 crosses the middle of the cover. One cell with a style is enough to call it
    // coloured, and with kNone not one may have any.
    const term::Grid grid = term::Grid::Parse(r->lines[5], r->columns, 1);
    bool coloured = false;
    for (int x = 0; x < grid.width(); ++x) coloured = coloured || !grid.At(x, 0).style.plain();
    EXPECT_EQ(coloured, colors != CoverColors::kNone) << static_cast<int>(colors);
    if (colors != CoverColors::kNone) {
      // The disc in the middle of the picture shows as blocks of its own colour.
      EXPECT_NE(PlainOf(*r).find_first_not_of(" \n"), std::string::npos);
    }
    EXPECT_TRUE(r->image.empty());
  }
}

// Graphics modes fill `image` and leave `lines` empty, the reverse of symbols mode, so a caller
// can tell from the result which of the two to write out.
TEST(RenderCover, GraphicsModesGiveOneImageSequence) {
  const auto pixels = DecodeJpeg(emulator::MakeCoverJpeg("seed", 64));
  ASSERT_TRUE(pixels);
  struct Case {
    CoverMode mode;
    std::string start;
  };
  for (const Case& c : std::vector<Case>{
           {CoverMode::kKitty, "\x1b_G"}, {CoverMode::kSixel, "\x1bP"}, {CoverMode::kIterm, "\x1b]1337;"}}) {
    const auto r = RenderCover(*pixels, 10, 5, {c.mode, CoverColors::kTrueColor});
    ASSERT_TRUE(r) << r.error().message();
    // The introducer is searched for anywhere in the string, so other bytes may come before it.
    EXPECT_NE(r->image.find(c.start), std::string::npos) << CoverModeName(c.mode);
    EXPECT_TRUE(r->lines.empty());
  }
  // With output off there is nothing to draw, and the call reports failure instead of an empty
  // picture.
  EXPECT_FALSE(RenderCover(*pixels, 10, 5, {CoverMode::kOff, CoverColors::kTrueColor}));
}

}  // namespace
}  // namespace melko::cover
