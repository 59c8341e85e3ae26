/*
 * Checks how Grid::Parse lays text with escape sequences out in a fixed number of cells. The tests
 * read single cells for text, width and style, and whole lines for what remains after clipping and
 * dropping control sequences.
 */
#include "term/grid.hpp"

#include <gtest/gtest.h>

namespace melko::term {
namespace {

TEST(TermGrid, PlainTextClipsToSize) {
  const Grid grid = Grid::Parse("hello world\nsecond\nthird\nfourth", 8, 3);
  EXPECT_EQ(grid.PlainText(), "hello wo\nsecond\nthird");
}

TEST(TermGrid, WideCharactersTakeTwoCells) {
  // The wide character fills columns 1 and 2; the second cell has width 0, so Line prints it once
  // and "b" lands in column 3.
  const Grid grid = Grid::Parse("a東b", 5, 1);
  EXPECT_EQ(grid.At(1, 0).text, "東");
  EXPECT_EQ(grid.At(1, 0).width, 2);
  EXPECT_EQ(grid.At(2, 0).width, 0);
  EXPECT_EQ(grid.At(3, 0).text, "b");
  EXPECT_EQ(grid.Line(0), "a東b");
}

TEST(TermGrid, WideCharacterThatDoesNotFitIsCut) {
  // Only column 3 is left for a character that needs two, so it stays blank.
  const Grid grid = Grid::Parse("abc東", 4, 1);
  EXPECT_EQ(grid.Line(0), "abc");
  EXPECT_EQ(grid.At(3, 0).text, " ");
}

TEST(TermGrid, CombiningMarkJoinsPreviousCell) {
  // The bytes cc 81 are a combining acute accent, which takes no column of its own.
  const Grid grid = Grid::Parse("e\xcc\x81x", 3, 1);
  EXPECT_EQ(grid.At(0, 0).text, "e\xcc\x81");
  EXPECT_EQ(grid.At(1, 0).text, "x");
}

TEST(TermGrid, SgrSetsStylesUntilReset) {
  // 38;5;200 uses up three parameters, so the 44 after it is a separate background. 39 resets the
  // foreground alone.
  const Grid grid = Grid::Parse("\x1b[1;31ma\x1b[0mb\x1b[38;5;200;44mc\x1b[39md", 4, 1);
  EXPECT_TRUE(grid.At(0, 0).style.bold);
  EXPECT_EQ(grid.At(0, 0).style.fg, ansi::kRed);
  EXPECT_TRUE(grid.At(1, 0).style.plain());
  EXPECT_EQ(grid.At(2, 0).style.fg, Color::Ansi256(200));
  EXPECT_EQ(grid.At(2, 0).style.bg, ansi::kBlue);
  EXPECT_TRUE(grid.At(3, 0).style.fg.none());
  EXPECT_EQ(grid.At(3, 0).style.bg, ansi::kBlue);
}

TEST(TermGrid, ControlsAndOtherEscapesDropped) {
  // The literals are split because "\x07c" would be read as one longer hex escape.
  const Grid grid = Grid::Parse(
      "a\x1b[2Kb\x07"
      "c\x1b]0;t\x07"
      "d",
      6, 1);
  EXPECT_EQ(grid.Line(0), "abcd");
}

TEST(TermGrid, GridsCompareByContent) {
  EXPECT_EQ(Grid::Parse("x", 2, 1), Grid::Parse("x ", 2, 1));
  EXPECT_NE(Grid::Parse("x", 2, 1), Grid::Parse("\x1b[1mx", 2, 1));
}

}  // namespace
}  // namespace melko::term
