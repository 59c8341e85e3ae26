// Outside text shown in a terminal: control characters become visible escapes.
#include "base/escape.hpp"

#include <gtest/gtest.h>

namespace melko {
namespace {

TEST(BaseEscapeControls, ShowsControlsAsVisibleEscapesAndKeepsTheRest) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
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
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeControls(c.text), c.shown) << c.name;
  }
}

}  // namespace
}  // namespace melko
