/*
 * Drives a progress bar by hand and checks both its motion and the row of cells it draws.
 * SetPercent sets the target and returns a Cmd; running that Cmd gives a frame message, and Update
 * answers the frame with the next Cmd until the bar has settled. Rendered output is read back
 * through Grid::Parse, which separates the visible text from its colours.
 */
#include "term/progress_bar.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "term/grid.hpp"
#include "term/width.hpp"

namespace melko::term {
namespace {

// Delivers the frames a bar asks for until it stops asking; returns how many there were.
int RunAnimation(ProgressBar& bar, Cmd cmd, int limit = 1000) {
  int frames = 0;
  // The limit ends a run that does not settle; the count returned is then 1000, which fails an
  // upper bound such as 120.
  while (cmd && frames < limit) {
    const auto msgs = RunNow(cmd);
    EXPECT_EQ(msgs.size(), 1u);
    // A failed EXPECT_EQ does not leave the function, so this break keeps msgs[0] from being read
    // when there is no message.
    if (msgs.size() != 1) break;
    cmd = bar.Update(msgs[0]);
    ++frames;
  }
  return frames;
}

// The interface's bar: no percentage.
ProgressBar PlainBar() {
  ProgressBar bar;
  bar.show_percentage = false;
  bar.color_profile = ColorProfile::kAnsi16;
  return bar;
}

TEST(TermProgressBar, TargetIsClamped) {
  struct Case {
    double in;
    double out;
  };
  // NaN fails every ordered comparison, so plain clamping may let it through; here it has to count
  // as 0.
  const Case cases[] = {{-0.5, 0.0}, {0.0, 0.0}, {0.25, 0.25}, {1.0, 1.0}, {7.5, 1.0}, {std::nan(""), 0.0}};
  for (const auto& c : cases) {
    ProgressBar bar;
    (void)bar.SetPercent(c.in);
    EXPECT_EQ(bar.Percent(), c.out) << c.in;
  }
}

TEST(TermProgressBar, CellsAndPercentage) {
  struct Case {
    double fraction;
    bool percentage;
    std::string text;
  };
  // The row is 40 cells wide and a percentage takes five of them. With it, 0.5 of 35 cells is
  // 17.5, rounded to 18; without it, 0.26 of 40 is 10.4, rounded to 10.
  const Case cases[] = {
      {0.0, false, std::string(Repeat("░", 40))},
      {1.0, false, std::string(Repeat("█", 40))},
      {0.5, false, Repeat("█", 20) + Repeat("░", 20)},
      {0.26, false, Repeat("█", 10) + Repeat("░", 30)},
      {0.5, true, Repeat("█", 18) + Repeat("░", 17) + "  50%"},
      {1.0, true, Repeat("█", 35) + " 100%"},
      {2.0, true, Repeat("█", 35) + " 100%"},
  };
  for (const auto& c : cases) {
    ProgressBar bar = PlainBar();
    bar.show_percentage = c.percentage;
    const std::string view = bar.ViewAs(c.fraction);
    EXPECT_EQ(StringWidth(view), 40) << c.fraction;
    EXPECT_EQ(Grid::Parse(view, 40, 1).Line(0), c.text) << c.fraction;
  }
}

TEST(TermProgressBar, SixteenColourCells) {
  ProgressBar bar = PlainBar();
  const Grid grid = Grid::Parse(bar.ViewAs(0.5), 40, 1);
  EXPECT_EQ(grid.At(0, 0).style.fg.kind(), Color::Kind::kAnsi);
  EXPECT_EQ(grid.At(39, 0).style.fg.kind(), Color::Kind::kAnsi);
  EXPECT_NE(grid.At(0, 0).style.fg, grid.At(39, 0).style.fg);
}

TEST(TermProgressBar, AnimationSettlesOnTargetAndStops) {
  ProgressBar bar = PlainBar();
  const Cmd first = bar.SetPercent(0.6);
  ASSERT_TRUE(first);
  EXPECT_EQ(first.kind(), Cmd::Kind::kTick);
  EXPECT_EQ(first.delay(), std::chrono::duration_cast<Cmd::Duration>(std::chrono::microseconds(1000000 / 60)));
  EXPECT_EQ(bar.ShownPercent(), 0.0) << "nothing moves before the first frame";
  EXPECT_TRUE(bar.IsAnimating());
  const int frames = RunAnimation(bar, first);
  EXPECT_GT(frames, 5) << "the bar moves over several frames";
  EXPECT_LT(frames, 120) << "and settles within two seconds of frames";
  EXPECT_FALSE(bar.IsAnimating());
  // Exact equality needs the last frame to put the bar on the target, not merely close to it.
  EXPECT_EQ(bar.ShownPercent(), 0.6);
  // Settled: a stray frame gives no further frame.
  EXPECT_FALSE(bar.Update(Msg(FrameMsg{bar.Id(), 1})));
}

TEST(TermProgressBar, CriticallyDampedNeverOvershoots) {
  ProgressBar bar = PlainBar();
  Cmd cmd = bar.SetPercent(1.0);
  double last = 0;
  while (cmd) {
    const auto msgs = RunNow(cmd);
    cmd = bar.Update(msgs.at(0));
    EXPECT_GE(bar.ShownPercent(), last);
    EXPECT_LE(bar.ShownPercent(), 1.0);
    last = bar.ShownPercent();
  }
  EXPECT_EQ(bar.ShownPercent(), 1.0);
}

TEST(TermProgressBar, UnderDampedSpringOvershootsButViewStaysInRange) {
  ProgressBar bar = PlainBar();
  bar.SetSpringOptions(18, 0.3);
  Cmd cmd = bar.SetPercent(1.0);
  double peak = 0;
  while (cmd) {
    cmd = bar.Update(RunNow(cmd).at(0));
    peak = std::max(peak, bar.ShownPercent());
    // The shown value may pass 1.0 here, yet the row has to keep its 40 cells.
    EXPECT_EQ(StringWidth(bar.View()), 40);
  }
  EXPECT_GT(peak, 1.0);
  EXPECT_EQ(bar.ShownPercent(), 1.0);
}

TEST(TermProgressBar, NewTargetReplacesRunningAnimation) {
  ProgressBar bar = PlainBar();
  const Cmd old_run = bar.SetPercent(0.9);
  const Msg old_frame = RunNow(old_run).at(0);
  (void)bar.Update(old_frame);
  const Cmd new_run = bar.SetPercent(0.2);
  // The same message was accepted before the new target was set. If it still gave a Cmd, two runs
  // would drive the bar at once.
  EXPECT_FALSE(bar.Update(old_frame)) << "frames of the earlier run stop";
  RunAnimation(bar, new_run);
  EXPECT_EQ(bar.ShownPercent(), 0.2);
}

TEST(TermProgressBar, IgnoresOtherBarsAndMessages) {
  ProgressBar a = PlainBar();
  ProgressBar b = PlainBar();
  EXPECT_NE(a.Id(), b.Id());
  const Cmd run = a.SetPercent(0.5);
  const Msg frame = RunNow(run).at(0);
  EXPECT_FALSE(b.Update(frame));
  EXPECT_EQ(b.ShownPercent(), 0.0);
  // A refused key must leave the run intact, so the frame sent next is still accepted.
  EXPECT_FALSE(a.Update(Key("x")));
  EXPECT_TRUE(a.Update(frame));
  EXPECT_GT(a.ShownPercent(), 0.0);
}

}  // namespace
}  // namespace melko::term
