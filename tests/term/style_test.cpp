/*
 * Checks how a Style turns text into a block: margins, border, padding and fixed width around the
 * content, and colours written as escape sequences for a given colour profile. Where the exact
 * bytes matter the rendered string is compared directly; where only the look matters it goes
 * through Grid::Parse and single cells are inspected. Renders that name a profile do not depend on
 * the process-wide default, which one test changes and puts back.
 */
#include "term/style.hpp"

#include <gtest/gtest.h>

#include "term/grid.hpp"
#include "term/width.hpp"

namespace melko::term {
namespace {

// The frame around the whole interface: margins 0 above/below and 2 left/right, a double-line border.
Style DocStyle() { return Style().Margin(0, 2).Border(DoubleBorder()); }

TEST(TermStyle, FrameSizes) {
  struct Case {
    const char* label;
    Style style;
    int horizontal;
    int vertical;
  };
  // Sides are given in the order top, right, bottom, left. Margin(1, 2, 3, 4) is therefore 2 + 4 =
  // 6 cells across and 1 + 3 = 4 lines down. A border adds one cell for each side drawn, so
  // "everything" is 2 + 4 + 2 = 8 both ways.
  const Case cases[] = {
      {"plain", Style(), 0, 0},
      {"doc frame", DocStyle(), 6, 2},
      {"padding only", Style().Padding(1, 3), 6, 2},
      {"css order", Style().Margin(1, 2, 3, 4), 6, 4},
      {"padding and border", Style().Padding(0, 1).Border(NormalBorder()), 4, 2},
      {"left border only", Style().Border(NormalBorder(), false, false, false, true), 1, 0},
      {"everything", Style().Margin(1).Padding(2).Border(RoundedBorder()), 8, 8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.style.HorizontalFrameSize(), c.horizontal) << c.label;
    EXPECT_EQ(c.style.VerticalFrameSize(), c.vertical) << c.label;
  }
}

TEST(TermStyle, DocStyleDrawsDoubleBorderInsideMargins) {
  // Both lines are two cells wide although they differ in characters and bytes, so neither gets
  // filler before the right border.
  const std::string out = DocStyle().Render("ab\n東", ColorProfile::kAscii);
  EXPECT_EQ(out,
            "  ╔══╗  \n"
            "  ║ab║  \n"
            "  ║東║  \n"
            "  ╚══╝  ");
}

TEST(TermStyle, RenderedBlockIsFrameSizeLargerThanContent) {
  // The trailing newline opens a third, empty line, which is why 3 is added to the frame height
  // below: 3 + 6 = 9 lines. The widest content line has 26 cells, and 26 + 12 = 38.
  const std::string content = "東京 music\nsecond line that is longer\n";
  const Style style = Style().Margin(1, 2).Padding(1, 3).Border(ThickBorder());
  const std::string out = style.Render(content, ColorProfile::kAnsi16);
  EXPECT_EQ(BlockWidth(out), BlockWidth(content) + style.HorizontalFrameSize());
  const auto lines = std::count(out.begin(), out.end(), '\n') + 1;
  EXPECT_EQ(lines, 3 + style.VerticalFrameSize());
  // Every line of the block is equally wide, wide characters included.
  std::size_t start = 0;
  while (start <= out.size()) {
    // On the last line find returns npos, which min turns into the end of the text; start then
    // moves past the size and the loop ends.
    const std::size_t end = std::min(out.find('\n', start), out.size());
    EXPECT_EQ(StringWidth(std::string_view(out).substr(start, end - start)), BlockWidth(out));
    start = end + 1;
  }
}

TEST(TermStyle, SixteenColourSequences) {
  struct Case {
    const char* label;
    Style style;
    std::string expected;
  };
  // Foregrounds are 30 to 37 and bright ones 90 to 97; backgrounds lie ten higher. Bold comes
  // before the foreground and the foreground before the background, all in one sequence, and a
  // style that sets nothing adds no reset.
  const Case cases[] = {
      {"ansi fg", Style().Foreground(ansi::kRed), "\x1b[31mx\x1b[0m"},
      {"bright fg", Style().Foreground(ansi::kBrightGreen), "\x1b[92mx\x1b[0m"},
      {"ansi bg", Style().Background(ansi::kBlue), "\x1b[44mx\x1b[0m"},
      {"bright bg", Style().Background(ansi::kBrightWhite), "\x1b[107mx\x1b[0m"},
      {"bold", Style().Bold(), "\x1b[1mx\x1b[0m"},
      {"rgb reduced", Style().Foreground(Color::Hex("#ff0000")), "\x1b[91mx\x1b[0m"},
      {"256 reduced", Style().Foreground(Color::Ansi256(21)), "\x1b[34mx\x1b[0m"},
      {"low 256 kept", Style().Foreground(Color::Ansi256(3)), "\x1b[33mx\x1b[0m"},
      {"gray reduced", Style().Background(Color::Rgb(0x60, 0x60, 0x60)), "\x1b[100mx\x1b[0m"},
      {"combined", Style().Bold().Foreground(ansi::kYellow).Background(ansi::kBlack), "\x1b[1;33;40mx\x1b[0m"},
      {"none", Style(), "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.style.Render("x", ColorProfile::kAnsi16), c.expected) << c.label;
}

TEST(TermStyle, ProfilesReduceColours) {
  const Style style = Style().Foreground(Color::Rgb(0x75, 0x71, 0xF9));
  EXPECT_EQ(style.Render("x", ColorProfile::kTrueColor), "\x1b[38;2;117;113;249mx\x1b[0m");
  // Index 99 is 16 + 36 * 2 + 6 * 1 + 5, the colour cube entry (135, 95, 255), whose levels are
  // the nearest to 117, 113 and 249.
  EXPECT_EQ(style.Render("x", ColorProfile::kAnsi256), "\x1b[38;5;99mx\x1b[0m");
  EXPECT_EQ(style.Render("x", ColorProfile::kAnsi16), "\x1b[94mx\x1b[0m");
  EXPECT_EQ(style.Render("x", ColorProfile::kAscii), "x");
}

TEST(TermStyle, DefaultProfileAppliesToAllStyles) {
  // The default is shared by the whole process, so it is saved here and restored at the end;
  // otherwise later tests that render without a profile would depend on test order.
  const ColorProfile before = DefaultColorProfile();
  SetDefaultColorProfile(ColorProfile::kAnsi16);
  EXPECT_EQ(Style().Foreground(Color::Hex("#00ff00")).Render("x"), "\x1b[92mx\x1b[0m");
  SetDefaultColorProfile(ColorProfile::kAscii);
  EXPECT_EQ(Style().Foreground(Color::Hex("#00ff00")).Render("x"), "x");
  SetDefaultColorProfile(before);
}

TEST(TermStyle, InnerResetKeepsOuterStyle) {
  // The bold text ends in a reset that clears every attribute, so the outer render has to set red
  // again before the "b".
  const std::string inner = Style().Bold().Render("a", ColorProfile::kAnsi16) + "b";
  const std::string out = Style().Foreground(ansi::kRed).Render(inner, ColorProfile::kAnsi16);
  const Grid grid = Grid::Parse(out, 2, 1);
  EXPECT_EQ(grid.At(0, 0).style.fg, ansi::kRed);
  EXPECT_TRUE(grid.At(0, 0).style.bold);
  EXPECT_EQ(grid.At(1, 0).style.fg, ansi::kRed) << "the red must survive the bold's reset";
  EXPECT_FALSE(grid.At(1, 0).style.bold);
}

TEST(TermStyle, PaddingTakesBackground) {
  const std::string out = Style().Padding(0, 1).Background(ansi::kMagenta).Render("MELKO", ColorProfile::kAnsi16);
  const Grid grid = Grid::Parse(out, 8, 1);
  // Line leaves out the trailing blank, so the right padding shows up only in the background
  // check: cells 0 to 6 are painted and cell 7 lies outside the block.
  EXPECT_EQ(grid.Line(0), " MELKO");
  for (int x = 0; x < 7; ++x) EXPECT_EQ(grid.At(x, 0).style.bg, ansi::kMagenta) << x;
  EXPECT_TRUE(grid.At(7, 0).style.plain());
}

TEST(TermStyle, FixedWidthPadsAndCuts) {
  EXPECT_EQ(Style().Width(6).Render("ab", ColorProfile::kAscii), "ab    ");
  // The fixed width includes the padding: 6 - 2 leaves four cells, filled by three letters and the
  // ellipsis.
  EXPECT_EQ(Style().Width(6).Padding(0, 1).Render("abcdefgh", ColorProfile::kAscii), " abc… ");
}

TEST(TermStyle, BorderColour) {
  const std::string out =
      Style().Border(DoubleBorder()).BorderForeground(ansi::kCyan).Render("x", ColorProfile::kAnsi16);
  const Grid grid = Grid::Parse(out, 3, 3);
  EXPECT_EQ(grid.PlainText(), "╔═╗\n║x║\n╚═╝");
  EXPECT_EQ(grid.At(0, 0).style.fg, ansi::kCyan);
  EXPECT_EQ(grid.At(2, 1).style.fg, ansi::kCyan);
  EXPECT_TRUE(grid.At(1, 1).style.plain());
}

}  // namespace
}  // namespace melko::term
