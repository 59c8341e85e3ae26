/*
 * Checks the measuring of text in terminal cells, and the UTF-8 decoding of single characters.
 * Widths are tested for one character, a string, and a block of lines, then for cutting and
 * padding to a number of cells. Escape sequences take no cells but must survive cutting and
 * padding.
 */
#include "term/width.hpp"

#include <gtest/gtest.h>

#include "term/utf8.hpp"

namespace melko::term {
namespace {

TEST(TermWidth, RuneWidths) {
  struct Case {
    char32_t rune;
    int width;
  };
  // Block, box-drawing and dot characters count as one cell, which the bars and borders rely on.
  // Combining marks, the zero-width space, the variation selector and control characters, tab
  // included, count as none.
  const Case cases[] = {
      {U'a', 1},   {U' ', 1},  {U'é', 1}, {U'█', 1},    {U'░', 1},  {U'═', 1},    {U'…', 1},   {U'東', 2},
      {U'京', 2},  {U'한', 2}, {U'ｱ', 1}, {U'Ａ', 2},   {U'あ', 2}, {0x1F3B5, 2}, {0x0301, 0}, {0x200B, 0},
      {0xFE0F, 0}, {U'\t', 0}, {0x7F, 0}, {0x20000, 2}, {U'•', 1},  {U'○', 1},
  };
  // Printed as a hex code point, since several of these have no visible shape.
  for (const auto& c : cases) EXPECT_EQ(RuneWidth(c.rune), c.width) << std::hex << static_cast<unsigned>(c.rune);
}

TEST(TermWidth, StringWidthSkipsEscapes) {
  struct Case {
    std::string text;
    int width;
  };
  // The title sequence runs up to the bell character, so just the "|" after it is counted.
  const Case cases[] = {
      {"", 0},
      {"hello", 5},
      {"東京 tower", 10},
      {"\x1b[1;31mred\x1b[0m", 3},
      {"\x1b[38;2;1;2;3mrgb\x1b[0m東", 5},
      {"e\xcc\x81", 1},  // e with a combining acute accent
      {"\x1b]0;title\a|", 1},
      {"█████░░░░░", 10},
  };
  for (const auto& c : cases) EXPECT_EQ(StringWidth(c.text), c.width) << c.text;
}

TEST(TermWidth, BlockWidthIsWidestLine) {
  EXPECT_EQ(BlockWidth("ab\n東京東\nc"), 6);
  EXPECT_EQ(BlockWidth(""), 0);
}

TEST(TermWidth, TruncateCountsCells) {
  struct Case {
    std::string text;
    int width;
    std::string expected;
  };
  // The ellipsis takes one of the allowed cells. At width 4 three remain, and since a second wide
  // character would need four, the result is 3 cells wide. At width 0 not even the ellipsis fits.
  // Sequences after the cut are kept, so bold is still switched off.
  const Case cases[] = {
      {"hello", 10, "hello"},
      {"hello", 5, "hello"},
      {"hello world", 6, "hello…"},
      {"東京東京", 5, "東京…"},
      {"東京東京", 4, "東…"},
      {"abc", 0, ""},
      {"\x1b[1mbold text\x1b[0m", 5, "\x1b[1mbold…\x1b[0m"},
  };
  for (const auto& c : cases) {
    const std::string got = Truncate(c.text, c.width);
    EXPECT_EQ(got, c.expected) << c.text << " @" << c.width;
    EXPECT_LE(StringWidth(got), c.width);
  }
}

TEST(TermWidth, PadRightToCells) {
  EXPECT_EQ(PadRight("東", 4), "東  ");
  // Text already wider than the target is returned uncut.
  EXPECT_EQ(PadRight("abcdef", 3), "abcdef");
  EXPECT_EQ(StringWidth(PadRight("\x1b[1mé\x1b[0m", 6)), 6);
}

TEST(TermUtf8, DecodeAndEncodeRoundTrip) {
  // These cover encoded lengths of one to four bytes, up to the highest code point.
  const char32_t runes[] = {U'a', U'é', U'東', 0x1F3B5, 0x10FFFF};
  for (const char32_t r : runes) {
    const std::string bytes = EncodeRune(r);
    const DecodedRune d = DecodeRune(bytes);
    EXPECT_TRUE(d.valid);
    EXPECT_EQ(d.rune, r);
    EXPECT_EQ(d.size, bytes.size());
  }
}

TEST(TermUtf8, RejectsMalformedInput) {
  struct Case {
    std::string bytes;
    std::size_t size;
    bool incomplete;
  };
  // The size is how many bytes the bad input uses up. For "\xe6(" it is 1, so the "(" can still be
  // decoded on its own. Only input that ends too early is marked incomplete, as further bytes
  // could still complete it.
  const Case cases[] = {
      {"\x80", 1, false},          // stray continuation byte
      {"\xc0\xaf", 1, false},      // overlong lead byte
      {"\xe0\x80\xaf", 3, false},  // overlong three-byte form
      {"\xed\xa0\x80", 3, false},  // surrogate
      {"\xe6\x9d", 1, true},       // cut short
      {"\xe6(", 1, false},         // broken sequence
  };
  for (const auto& c : cases) {
    const DecodedRune d = DecodeRune(c.bytes);
    EXPECT_FALSE(d.valid);
    EXPECT_EQ(d.size, c.size);
    EXPECT_EQ(d.incomplete, c.incomplete);
  }
}

}  // namespace
}  // namespace melko::term
