/*
 * Feeds key messages to a single-line text input and checks its value, cursor position and drawn
 * view. Keys take effect only while the input has focus, so the editing tests call Focus first,
 * while SetValue works without it. Length, limit and position count characters, but the view
 * scrolls by terminal cells, and the two differ for wide characters. Views are parsed into a Grid
 * so that the cursor can be found as the reversed cell.
 */
#include "term/text_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/grid.hpp"
#include "term/width.hpp"

namespace melko::term {
namespace {

// The search input of the interface.
TextInput SearchInput() {
  TextInput input;
  input.prompt = "$ ";
  input.placeholder = "Search...";
  input.char_limit = 250;
  input.width = 50;
  return input;
}

void Type(TextInput& input, const std::vector<std::string>& keys) {
  // Each string is one key press, so "ctrl+a" is a single key and a word has to be given letter by
  // letter.
  for (const auto& k : keys) (void)input.Update(Key(k));
}

TEST(TermTextInput, StartsWithoutFocusAndIgnoresKeysThen) {
  TextInput input = SearchInput();
  EXPECT_FALSE(input.Focused());
  Type(input, {"a", "b"});
  EXPECT_EQ(input.Value(), "");
  input.Focus();
  Type(input, {"a", "b"});
  EXPECT_EQ(input.Value(), "ab");
  input.Blur();
  Type(input, {"c"});
  EXPECT_EQ(input.Value(), "ab");
}

TEST(TermTextInput, Editing) {
  struct Case {
    const char* label;
    std::string start;  // value before, cursor at its end
    std::vector<std::string> keys;
    std::string value;  // value after
    int position;       // cursor after
  };
  // Positions count characters: "é東京" ends at 3, though it has 8 bytes and 5 cells. Deleting a
  // word backwards first passes over the spaces next to the cursor, so "hello world  " becomes
  // "hello ". Moving right by a word stops at its end, so alt+d leaves the space before "two".
  const std::vector<Case> cases = {
      {"type", "", {"h", "i", " ", "!"}, "hi !", 4},
      {"backspace", "abc", {"backspace"}, "ab", 2},
      {"ctrl+h", "abc", {"ctrl+h"}, "ab", 2},
      {"backspace at start", "abc", {"home", "backspace"}, "abc", 0},
      {"delete under cursor", "abc", {"home", "delete"}, "bc", 0},
      {"delete at end", "abc", {"delete"}, "abc", 3},
      {"insert in the middle", "ac", {"left", "b"}, "abc", 2},
      {"left right", "abc", {"left", "left", "right"}, "abc", 2},
      {"left past start", "ab", {"left", "left", "left"}, "ab", 0},
      {"right past end", "ab", {"right"}, "ab", 2},
      {"home end", "abc", {"home", "end"}, "abc", 3},
      {"ctrl+a ctrl+e", "abc", {"ctrl+a", "x", "ctrl+e", "y"}, "xabcy", 5},
      {"ctrl+k", "hello world", {"home", "right", "ctrl+k"}, "h", 1},
      {"ctrl+u", "hello world", {"left", "ctrl+u"}, "d", 0},
      {"ctrl+w", "hello big world", {"ctrl+w"}, "hello big ", 10},
      {"alt+backspace", "hello world  ", {"alt+backspace"}, "hello ", 6},
      {"word left", "one two three", {"alt+left", "alt+left"}, "one two three", 4},
      {"word right", "one two three", {"home", "alt+right"}, "one two three", 3},
      {"alt+d", "one two", {"home", "alt+d"}, " two", 0},
      {"alt+letter is not typed", "ab", {"alt+c"}, "ab", 2},
      {"enter and esc are not typed", "ab", {"enter", "esc", "tab"}, "ab", 2},
      {"non-ascii", "", {"é", "東", "京"}, "é東京", 3},
      {"wide backspace", "東京", {"backspace"}, "東", 1},
  };
  for (const auto& c : cases) {
    // A fresh input for each case keeps value and cursor from leaking into the next one.
    TextInput input = SearchInput();
    input.Focus();
    input.SetValue(c.start);
    Type(input, c.keys);
    EXPECT_EQ(input.Value(), c.value) << c.label;
    EXPECT_EQ(input.Position(), c.position) << c.label;
  }
}

TEST(TermTextInput, CharacterLimit) {
  TextInput input;
  input.char_limit = 5;
  input.Focus();
  Type(input, {"a", "b", "c", "東", "é", "f", "g"});
  EXPECT_EQ(input.Value(), "abc東é");
  EXPECT_EQ(input.Length(), 5);
  input.SetValue("0123456789");
  EXPECT_EQ(input.Value(), "01234");
  // At the start backspace has nothing to remove, and delete takes the "0". That leaves four
  // characters, so "x" fits at the front and "y" is refused.
  Type(input, {"home", "backspace", "delete", "x", "y"});
  EXPECT_EQ(input.Value(), "x1234") << "room for one after one deleted";
}

TEST(TermTextInput, LongLimitKeepsAllTyped) {
  TextInput input = SearchInput();
  input.Focus();
  for (int i = 0; i < 300; ++i) (void)input.Update(Key("x"));
  // The limit of 250 bounds the value; the width of 50 bounds only what is drawn.
  EXPECT_EQ(input.Length(), 250);
}

TEST(TermTextInput, SetValueDropsControls) {
  TextInput input;
  // The literal is split because a hex escape takes every hex digit that follows, and "b" is one.
  // The control character vanishes, while newline and tab each become a space, which gives six
  // characters.
  input.SetValue(
      "a\x01"
      "b\nc\td");
  EXPECT_EQ(input.Value(), "ab c d");
  EXPECT_EQ(input.Position(), 6);
  input.Reset();
  EXPECT_EQ(input.Value(), "");
  EXPECT_EQ(input.Position(), 0);
}

TEST(TermTextInput, ViewShowsPromptPlaceholderAndCursor) {
  TextInput input = SearchInput();
  EXPECT_EQ(Grid::Parse(input.View(), 60, 1).Line(0), "$ Search...");
  input.Focus();
  const Grid focused = Grid::Parse(input.View(), 60, 1);
  EXPECT_EQ(focused.Line(0), "$ Search...");
  // The prompt "$ " fills columns 0 and 1, so the text starts at column 2.
  EXPECT_TRUE(focused.At(2, 0).style.reverse) << "the cursor sits on the placeholder's first cell";
  Type(input, {"a", "b", "left"});
  const Grid typed = Grid::Parse(input.View(), 60, 1);
  EXPECT_EQ(typed.Line(0), "$ ab");
  EXPECT_FALSE(typed.At(2, 0).style.reverse);
  // After "ab" and one step left the cursor is on the "b", at column 2 + 1.
  EXPECT_TRUE(typed.At(3, 0).style.reverse);
  input.Blur();
  EXPECT_FALSE(Grid::Parse(input.View(), 60, 1).At(3, 0).style.reverse) << "no cursor without focus";
}

TEST(TermTextInput, ViewScrollsWithinWidth) {
  TextInput input;
  input.prompt = "> ";
  input.width = 10;
  input.Focus();
  for (const char c : std::string("abcdefghijklmnop")) (void)input.Update(Key(std::string(1, c)));
  const std::string view = input.View();
  EXPECT_LE(StringWidth(view), 2 + 10);
  const Grid grid = Grid::Parse(view, 20, 1);
  // A cursor at the end needs a cell of its own, so 9 of the 16 letters fit in the width of 10. It
  // is drawn at column 2 + 9 = 11.
  EXPECT_EQ(grid.Line(0), "> hijklmnop") << "the end stays in view, with the cursor after it";
  EXPECT_TRUE(grid.At(11, 0).style.reverse);
  (void)input.Update(Key("home"));
  // At the start the cursor sits on the "a" and needs no extra cell, so ten letters fit.
  EXPECT_EQ(Grid::Parse(input.View(), 20, 1).Line(0), "> abcdefghij");
}

TEST(TermTextInput, WideCharactersScrollByCells) {
  TextInput input;
  input.prompt = "";
  input.width = 6;
  input.Focus();
  Type(input, {"東", "京", "東", "京"});
  const std::string view = input.View();
  EXPECT_LE(StringWidth(view), 6);
  // Two characters take 4 cells and the cursor 1; a third would need 7 of the 6 cells. The grid is
  // wider than the input so that surplus text would show.
  EXPECT_EQ(Grid::Parse(view, 10, 1).Line(0), "東京") << "the last two characters and the cursor fit";
  Type(input, {"home"});
  // With the cursor on the first character, three characters fill the 6 cells exactly.
  EXPECT_EQ(Grid::Parse(input.View(), 10, 1).Line(0), "東京東");
}

}  // namespace
}  // namespace melko::term
