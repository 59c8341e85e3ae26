#include "term/picture.hpp"

namespace melko::term {

PicturePlan PlanPictures(const std::vector<Picture>& shown, const std::vector<Picture>& next, bool cleared) {
  PicturePlan plan;
  if (!cleared && shown == next) return plan;
  if (!shown.empty()) {
    // Deletes every placement of kitty's protocol; other terminals ignore the sequence.
    plan.clear = "\x1b_Ga=d\x1b\\";
    for (const Picture& p : shown)
      for (int y = p.y; y < p.y + p.rows; ++y) plan.redraw_lines.push_back(y);
  }
  for (const Picture& p : next) {
    if (!p.sequence || p.sequence->empty() || p.columns <= 0 || p.rows <= 0) continue;
    // Save the cursor (DECSC), go to the picture's cell, draw, and come back (DECRC): the screen
    // library's idea of where the cursor is stays true.
    plan.draw +=
        "\x1b"
        "7\x1b[" +
        std::to_string(p.y + 1) + ";" + std::to_string(p.x + 1) + "H" + *p.sequence +
        "\x1b"
        "8";
  }
  return plan;
}

}  // namespace melko::term
