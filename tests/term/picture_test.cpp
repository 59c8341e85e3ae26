// Pictures over the grid: what is written to draw, clear and redraw them.
#include "term/picture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace melko::term {
namespace {

Picture At(int x, int y, int columns, int rows, std::shared_ptr<const std::string> sequence) {
  return Picture{x, y, columns, rows, std::move(sequence)};
}

TEST(PlanPictures, DrawsAtTheCellsClearsWhatWentAndLeavesAStillPictureAlone) {
  // The first is a kitty graphics sequence and the second a sixel one. Where a picture is already
  // on screen it is this first one, so the expected clearing is kitty's.
  const auto cover = std::make_shared<const std::string>("\x1b_Ga=T;AAAA\x1b\\");
  const auto other = std::make_shared<const std::string>("\x1bPq#0~-\x1b\\");
  const std::string kitty_clear = "\x1b_Ga=d\x1b\\";
  // Cells count from 0 and cursor addresses from 1, so x 2, y 3 becomes row 4, column 3. ESC 7 and
  // ESC 8 save and restore the cursor. The 7 is a literal of its own because a hex escape would
  // take it as another digit.
  const std::string cover_at_3_4 =
      "\x1b"
      "7\x1b[4;3H" +
      *cover +
      "\x1b"
      "8";
  struct Case {
    const char* what;
    std::vector<Picture> shown, next;
    bool cleared;
    std::string clear;
    // Lines that the old picture covered: y 3 with 2 rows gives 3 and 4.
    std::vector<int> redraw;
    std::string draw;
  };
  // An unchanged picture writes nothing unless the screen was cleared. A picture without cells or
  // without a sequence is skipped.
  const std::vector<Case> cases = {
      {"the first picture", {}, {At(2, 3, 4, 2, cover)}, false, "", {}, cover_at_3_4},
      {"the same picture again", {At(2, 3, 4, 2, cover)}, {At(2, 3, 4, 2, cover)}, false, "", {}, ""},
      {"the same after the screen was cleared",
       {At(2, 3, 4, 2, cover)},
       {At(2, 3, 4, 2, cover)},
       true,
       kitty_clear,
       {3, 4},
       cover_at_3_4},
      {"another drawing",
       {At(2, 3, 4, 2, cover)},
       {At(0, 0, 1, 1, other)},
       false,
       kitty_clear,
       {3, 4},
       "\x1b"
       "7\x1b[1;1H" +
           *other +
           "\x1b"
           "8"},
      {"the same drawing moved",
       {At(2, 3, 4, 2, cover)},
       {At(2, 5, 4, 2, cover)},
       false,
       kitty_clear,
       {3, 4},
       "\x1b"
       "7\x1b[6;3H" +
           *cover +
           "\x1b"
           "8"},
      {"gone", {At(2, 3, 4, 1, cover)}, {}, false, kitty_clear, {3}, ""},
      {"nothing to draw", {}, {At(2, 3, 0, 0, cover), At(1, 1, 2, 2, nullptr)}, false, "", {}, ""},
  };
  for (const Case& c : cases) {
    const PicturePlan plan = PlanPictures(c.shown, c.next, c.cleared);
    EXPECT_EQ(plan.clear, c.clear) << c.what;
    EXPECT_EQ(plan.redraw_lines, c.redraw) << c.what;
    EXPECT_EQ(plan.draw, c.draw) << c.what;
  }
}

}  // namespace
}  // namespace melko::term
