// Outside text shown in a terminal: control characters become visible escapes.
#include "base/escape.hpp"

#include <gtest/gtest.h>

namespace melko {
namespace {

// Runs three text conversions over tables of named inputs and expected results. EscapeControls
// spells controls, bidi characters and malformed bytes as readable escapes, ReplaceUnsafe puts a
// blank or U+FFFD in their place, and EscapeMarkup turns markup characters into entities. The rows
// don't depend on each other, and EXPECT_EQ lets the loop go on after a mismatch, so one run
// reports each failing row by its name or text.
TEST(BaseEscapeControls, ShowsControlsAsVisibleEscapesAndKeepsTheRest) {
  struct Case {
    const char* name;
    // A std::string, not a C string, so that a row can hold a NUL: the length 4 passed with
    // "a\0b\x7f" keeps the bytes after it.
    std::string text;
    std::string shown;
  };
  // Some literals are split after \x9b because a hex escape takes in the hex digits that follow:
  // unsplit, \x9b31 would be read as one number.
  const Case cases[] = {
      {"plain text", "Player command failed: Restriction violated", "Player command failed: Restriction violated"},
      {"an escape sequence", "\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
      {"line breaks and tabs", "a\nb\r\tc", "a\\nb\\r\\tc"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
      {"C1 CSI as UTF-8",
       "x\xc2\x9b"
       "31m",
       "x\\u009b31m"},
      {"C1 NEL and APC", "\xc2\x85\xc2\x9f", "\\u0085\\u009f"},
      {"a lone 8-bit CSI byte",
       "x\x9b"
       "31m",
       "x\\x9b31m"},
      {"cut UTF-8 and overlong forms", "\xe2\x82 \xc0\xaf \xed\xa0\x80", "\\xe2\\x82 \\xc0\\xaf \\xed\\xa0\\x80"},
      {"letters beyond ASCII stay", "Café “Heroes” – 日本 🎵 \xc2\xa0", "Café “Heroes” – 日本 🎵 \xc2\xa0"},
      {"backslashes stay", "C:\\x1b", "C:\\x1b"},
      {"bidi override and isolates", "a\u202eb\u2066c\u2069", "a\\u202eb\\u2066c\\u2069"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeControls(c.text), c.shown) << c.name;
  }
}

// Names for a terminal or a bar: one line, nothing that acts on the screen or reorders it.
TEST(BaseReplaceUnsafe, ReplacesControlsAndBidiAndKeepsOneLine) {
  // Three bytes in UTF-8. A well-formed C1 character (\xc2\x9b) becomes one of these, while
  // malformed input gets one for each byte, so the cut \xe2\x82 gives two.
  const std::string r = "\xef\xbf\xbd";  // U+FFFD
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  // Blanks aren't merged: \r\n gives two, one for each character.
  const Case cases[] = {
      {"plain text", "Crimson River (Northern Mix)", "Crimson River (Northern Mix)"},
      {"line breaks and tabs become blanks", "line1\r\nline2\tx", "line1  line2 x"},
      {"line and paragraph separators and NEL", "a\u2028b\u2029c\u0085d", "a b c d"},
      {"an escape sequence", "\x1b[31mred\x07", r + "[31mred" + r},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a" + r + "b" + r},
      {"C1 CSI",
       "x\xc2\x9b"
       "2J",
       "x" + r + "2J"},
      {"a lone 8-bit CSI byte",
       "x\x9b"
       "2J",
       "x" + r + "2J"},
      {"bidi override, embeddings, isolates and marks",
       "\u202a\u202b\u202c\u202d\u202e|\u2066\u2067\u2068\u2069|\u200e\u200f\u061c",
       r + r + r + r + r + "|" + r + r + r + r + "|" + r + r + r},
      {"cut UTF-8, a replacement a byte", "ab\xe2\x82", "ab" + r + r},
      {"letters beyond ASCII and joiners stay", "Café “Heroes” – 日本 🎵 \u200d", "Café “Heroes” – 日本 🎵 \u200d"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceUnsafe(c.text), c.shown) << c.name;
  }
}

// An ampersand is escaped even where it already starts an entity, so &amp; becomes &amp;amp;. Text
// must therefore pass through once; a second pass would show the entities themselves.
TEST(BaseEscapeMarkup, KeepsTheMarkupCharactersAsText) {
  const std::pair<const char*, const char*> cases[] = {
      {"Simon & Garfunkel", "Simon &amp; Garfunkel"},
      {"<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
      {"&amp;", "&amp;amp;"},
      {"plain, \"quoted\" 'text' ♪", "plain, \"quoted\" 'text' ♪"},
      {"", ""},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(EscapeMarkup(text), want) << text;
}

}  // namespace
}  // namespace melko
