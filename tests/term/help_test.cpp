/*
 * Checks the one-line and the column form of the key help. The views contain style sequences, so
 * the tests pass them through Plain and compare only the visible characters. Widths are chosen
 * around the points where an entry or the ellipsis stops fitting.
 */
#include "term/help.hpp"

#include <gtest/gtest.h>

#include "term/grid.hpp"
#include "term/width.hpp"

namespace melko::term {
namespace {

// Counts the rows first so that the grid holds them all; 200 columns leave room for the texts used
// here.
std::string Plain(const std::string& text) {
  int lines = 1;
  for (const char c : text) lines += c == '\n';
  return Grid::Parse(text, 200, lines).PlainText();
}

TEST(TermHelp, ShortHelpJoinsEnabledEntries) {
  KeyBinding off = Binding({"x"}, "x", "off");
  off.enabled = false;
  const std::vector<KeyBinding> bindings = {Binding({"up"}, "↑", "up"), off, Binding({}, "n", "no keys"),
                                            Binding({"d"}, "d", "select device")};
  EXPECT_EQ(Plain(Help().ShortHelpView(bindings, 0)), "↑ up • d select device");
}

TEST(TermHelp, ShortHelpCutsWithEllipsis) {
  const std::vector<KeyBinding> bindings = {Binding({"a"}, "a", "first"), Binding({"b"}, "b", "second"),
                                            Binding({"c"}, "c", "third")};
  struct Case {
    int width;
    std::string text;
  };
  // The entries take 7, 8 and 7 columns and each separator 3, so all three need 28. At 27 two
  // entries (18) plus " …" (2) fit; at 19 there is no room for the ellipsis, so it is left out.
  // Width 0 means no limit.
  const Case cases[] = {{0, "a first • b second • c third"},
                        {28, "a first • b second • c third"},
                        {27, "a first • b second …"},
                        {19, "a first • b second"},
                        {10, "a first …"},
                        {3, "…"}};
  for (const auto& c : cases) {
    const std::string view = Help().ShortHelpView(bindings, c.width);
    EXPECT_EQ(Plain(view), c.text) << c.width;
    if (c.width > 0) {
      EXPECT_LE(StringWidth(view), c.width);
    }
  }
}

TEST(TermHelp, FullHelpColumnsAlign) {
  const std::vector<std::vector<KeyBinding>> columns = {
      {Binding({"up"}, "↑/k", "up"), Binding({"pgdown"}, "→/l/pgdn", "next page")},
      {Binding({"/"}, "/", "filter")},
      {Binding({"x"}, "ctrl+shift+c", "copy url"), Binding({"d"}, "d", "select device")}};
  EXPECT_EQ(Plain(Help().FullHelpView(columns, 0)),
            "↑/k      up           / filter    ctrl+shift+c copy url\n"
            "→/l/pgdn next page                d            select device");
  // The first two columns take 18 and 8 with a gap of 4, which makes 30. The third would start at
  // 34 and is 26 wide, so it goes and " …" ends the first row.
  EXPECT_EQ(Plain(Help().FullHelpView(columns, 40)),
            "↑/k      up           / filter …\n"
            "→/l/pgdn next page");
}

}  // namespace
}  // namespace melko::term
