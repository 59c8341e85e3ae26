/*
 * Checks a scrolling list with a filter by sending it keys and calls, then comparing its cursor,
 * page, help entries and drawn text with worked-out values. Lists are built at a given width and
 * height, and the height decides how many entries fit on a page, so the paging numbers follow from
 * it. Typing a filter starts with "/" and ends with enter or esc, and the same key can mean
 * something else before, during and after it. Drawn output is parsed back into a grid of cells to
 * compare rows and styles. The fuzzy matcher is also tested on its own, and a final sweep sends a
 * fixed run of keys to lists of many sizes.
 */
#include "term/list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "term/grid.hpp"
#include "term/width.hpp"

namespace melko::term {
namespace {

// An entry whose filter value is its title followed by its description, as the interface's rows are.
struct Row {
  std::string name;
  std::string desc;
  std::string Title() const { return name; }
  std::string Description() const { return desc; }
  // The two parts join without a separator, so "Item 010" with "description 10" filters as "Item
  // 010description 10". A pattern can match in the description, or begin in the title and end in
  // the description.
  std::string FilterValue() const { return name + desc; }
};

// Names count from 1 while list indexes count from 0, so index 7 holds "Item 008". Padding to
// three digits keeps the names equally long up to 999 and gives the filter tests leading zeros to
// match.
std::vector<Item> Rows(int count) {
  std::vector<Item> items;
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Item %03d", i);
    items.emplace_back(Row{name, "description " + std::to_string(i)});
  }
  return items;
}

// SelectedItem() gives null when nothing can be selected; the fallback text turns that into a
// readable mismatch instead of a null dereference.
std::string TitleOf(const Item* item) { return item ? item->Title() : "<none>"; }

// Reduces bindings to their labels, because one entry can stand for several keys, as "↑/k" does,
// and the tests compare which entries appear and in what order.
std::vector<std::string> HelpKeys(const std::vector<KeyBinding>& bindings) {
  std::vector<std::string> out;
  for (const auto& b : bindings) out.push_back(b.help_key);
  return out;
}

// The interface's short help entries, in its order.
std::vector<KeyBinding> ExtraShort() {
  return {Binding({"esc"}, "esc", "back"),
          Binding({"s"}, "s", "search"),
          Binding({"ctrl+c"}, "ctrl+c", "quit"),
          Binding({"ctrlr"}, "ctrl+r", "start radio"),
          Binding({"ctrlshiftc"}, "ctrl+shift+c", "copy url"),
          Binding({"d"}, "d", "select device")};
}

// Ten entries, more than the six of the movement column, so the full help has to spill them into a
// second column.
std::vector<KeyBinding> ExtraFull() {
  return {Binding({"esc"}, "esc", "back"),
          Binding({"s"}, "s", "search"),
          Binding({">"}, ">", "seek forward"),
          Binding({"<"}, "<", "seek backward"),
          Binding({"+"}, "+", "volume up"),
          Binding({"-"}, "-", "volume down"),
          Binding({"ctrl+c"}, "ctrl+c", "quit"),
          Binding({"ctrlr"}, "ctrl+r", "start radio"),
          Binding({"ctrlshiftc"}, "ctrl+shift+c", "copy url"),
          Binding({"d"}, "d", "select device")};
}

// Splits the string by char, so it suits ASCII only: a character of several UTF-8 bytes would
// reach the list as separate broken keys. Letters act as commands until "/" is pressed, so callers
// that want to type a filter press that first.
void Press(List& list, const std::string& keys_in_order) {
  // Each character is one key press.
  for (const char c : keys_in_order) (void)list.Update(Key(std::string(1, c)));
}

TEST(TermList, PagingArithmetic) {
  struct Case {
    int height;
    int items;
    int per_page;
    int total_pages;
  };
  // An entry takes three rows (title, description, blank), so three more rows of height add one
  // entry: 27 gives 7 and 30 gives 8. The page total rounds up: 500 entries at 7 per page are 71
  // full pages plus one with 3 entries, so 72. Both values stop at 1, which keeps a height of 0
  // and an empty list on a valid page.
  const Case cases[] = {
      {27, 500, 7, 72},  // the interface in a 100 x 30 terminal
      {27, 7, 7, 1},     {27, 8, 7, 2}, {27, 0, 7, 1}, {30, 50, 8, 7},
      {36, 100, 10, 10}, {10, 5, 1, 5}, {0, 3, 1, 3},  {37, 500, 10, 50},
  };
  for (const auto& c : cases) {
    List list(Rows(c.items), 94, c.height);
    EXPECT_EQ(list.PerPage(), c.per_page) << "height " << c.height;
    EXPECT_EQ(list.TotalPages(), c.total_pages) << "height " << c.height << " items " << c.items;
    EXPECT_EQ(list.Page(), 0);
    EXPECT_EQ(list.Cursor(), 0);
  }
}

TEST(TermList, CursorCrossesPages) {
  List list(Rows(20), 94, 27);  // 7 per page: pages of 7, 7 and 6
  for (int i = 0; i < 6; ++i) list.CursorDown();
  EXPECT_EQ(list.Page(), 0);
  EXPECT_EQ(list.Cursor(), 6);
  // Row 6 is the last of page 0, so this step lands on row 0 of page 1. The index is page times
  // entries per page plus row: 1 * 7 + 0 = 7.
  list.CursorDown();
  EXPECT_EQ(list.Page(), 1);
  EXPECT_EQ(list.Cursor(), 0);
  EXPECT_EQ(list.Index(), 7);
  EXPECT_EQ(TitleOf(list.SelectedItem()), "Item 008");
  list.CursorUp();
  EXPECT_EQ(list.Page(), 0);
  EXPECT_EQ(list.Cursor(), 6);
  list.GoToStart();
  list.CursorUp();
  EXPECT_EQ(list.Index(), 0) << "no wrap at the top";
  // The last page holds 20 - 14 = 6 entries, so its last row is 5, not 6.
  list.GoToEnd();
  EXPECT_EQ(list.Page(), 2);
  EXPECT_EQ(list.Cursor(), 5);
  list.CursorDown();
  EXPECT_EQ(list.Index(), 19) << "no wrap at the bottom";
}

// Each case starts from a fresh list, so no key depends on the one before it. Page keys keep the
// row: index 9 is page 1, row 2, and "left" gives page 0, row 2. From 19 and from 0 there is no
// further page in that direction, so the cursor stays. "x", "alt+j" and "enter" check that keys
// without a binding here change nothing.
TEST(TermList, DefaultKeys) {
  struct Case {
    int start;        // index selected before the key
    const char* key;  // key pressed
    int page;         // expected page after it
    int cursor;       // expected cursor row after it
  };
  // 20 entries, 7 per page.
  const Case cases[] = {
      {0, "down", 0, 1},  {0, "j", 0, 1},     {3, "up", 0, 2}, {3, "k", 0, 2},      {6, "j", 1, 0},
      {7, "k", 0, 6},     {2, "right", 1, 2}, {2, "l", 1, 2},  {2, "pgdown", 1, 2}, {9, "left", 0, 2},
      {9, "h", 0, 2},     {9, "pgup", 0, 2},  {12, "l", 2, 5}, {19, "right", 2, 5}, {0, "left", 0, 0},
      {10, "g", 0, 0},    {10, "home", 0, 0}, {3, "G", 2, 5},  {3, "end", 2, 5},    {3, "x", 0, 3},
      {3, "alt+j", 0, 3}, {3, "enter", 0, 3},
  };
  for (const auto& c : cases) {
    List list(Rows(20), 94, 27);
    list.Select(c.start);
    const Cmd cmd = list.Update(Key(c.key));
    // Moving the cursor asks for no further work, so the returned command must be empty.
    EXPECT_FALSE(cmd) << c.key;
    EXPECT_EQ(list.Page(), c.page) << "from " << c.start << " key " << c.key;
    EXPECT_EQ(list.Cursor(), c.cursor) << "from " << c.start << " key " << c.key;
  }
}

TEST(TermList, SelectPutsCursorOnThePageThatHoldsTheEntry) {
  List list(Rows(100), 94, 36);  // 10 per page, pages 0 to 9
  // 80 / 10 is page 8 with remainder 0, so the entry sits on the first row of the last page but
  // one.
  list.Select(80);
  EXPECT_EQ(list.Page(), 8);
  EXPECT_EQ(list.Cursor(), 0);
  EXPECT_EQ(list.Page(), list.TotalPages() - 2);
  // Indexes outside the list are clamped, not rejected: 1000 becomes 99, the last entry, and -5
  // becomes 0.
  list.Select(1000);
  EXPECT_EQ(list.Index(), 99);
  list.Select(-5);
  EXPECT_EQ(list.Index(), 0);
}

TEST(TermList, SetItemsKeepsCursorAndAppendingAddsPages) {
  List list(Rows(50), 94, 36);
  list.Select(40);
  EXPECT_EQ(list.TotalPages(), 5);
  // The whole set is replaced, yet the index stays 40 because the new set still has that position.
  // With 15 entries it does not, so the index drops to 14. With none there is no selection,
  // GlobalIndex() is -1 and the page total stays at 1.
  list.SetItems(Rows(100));
  EXPECT_EQ(list.TotalPages(), 10);
  EXPECT_EQ(list.Index(), 40);
  EXPECT_EQ(TitleOf(list.SelectedItem()), "Item 041");
  list.SetItems(Rows(15));
  EXPECT_EQ(list.Index(), 14) << "the cursor moves back onto the last entry";
  list.SetItems({});
  EXPECT_EQ(list.SelectedItem(), nullptr);
  EXPECT_EQ(list.GlobalIndex(), -1);
  EXPECT_EQ(list.TotalPages(), 1);
}

// The index is what survives a resize; page and row are worked out again from it. At 7 per page
// 123 is page 17, row 4, and at 10 per page it is page 12, row 3.
TEST(TermList, SetSizeKeepsSelectedEntry) {
  List list(Rows(500), 94, 27);
  list.Select(123);
  list.SetSize(114, 37);
  EXPECT_EQ(list.PerPage(), 10);
  EXPECT_EQ(list.Index(), 123);
  EXPECT_EQ(list.Page(), 12);
  EXPECT_EQ(list.Cursor(), 3);
}

// "Gamma" has no b and "b a" has no b after its a, so neither is returned. A run at the start of
// the text ranks first, then letters that each start a word. "Cab" and "Alphabet" both hold "ab"
// as a run inside a word, and "Cab" goes ahead.
TEST(TermFuzzy, BestMatchesFirst) {
  const std::vector<std::string> texts = {"Alphabet", "Gamma", "Alpha Beta", "Cab", "Abacus", "b a"};
  const auto found = FuzzyFind("ab", texts);
  std::vector<std::string> order;
  // The index points into the searched texts, which lets the ranking be compared by name.
  for (const auto& m : found) order.push_back(texts[static_cast<std::size_t>(m.index)]);
  EXPECT_EQ(order, (std::vector<std::string>{"Abacus", "Alpha Beta", "Cab", "Alphabet"}));
}

TEST(TermFuzzy, MatchesAndPositions) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
    std::vector<int> positions;
  };
  // Pattern characters must appear in order but need not be adjacent. Case and accents are
  // ignored, so "lodz" finds "Łódź", but one letter is not expanded into two, so "ss" does not
  // find "ß". Positions count characters, not bytes: 東 and 京 are 6 and 7 although each takes three
  // bytes. For "db" the D at 12, close to the B at 15, is chosen over the D at 0.
  const Case cases[] = {
      {"", "anything", true, {}},
      {"abc", "abc", true, {0, 1, 2}},
      {"ABC", "xaxbxc", true, {1, 3, 5}},
      {"cba", "abc", false, {}},
      {"item 42", "Item 042", true, {0, 1, 2, 3, 4, 6, 7}},
      {"db", "Daft Punk - Da Bomb", true, {12, 15}},
      {"東京", "Tokyo 東京 tower", true, {6, 7}},
      {"ÉT", "été", true, {0, 1}},
      {"bjork", "Björk", true, {0, 1, 2, 3, 4}},
      {"sigur ros", "Sigur Rós", true, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"lodz", "Łódź", true, {0, 1, 2, 3}},
      {"ss", "ß", false, {}},
      {"toolong", "tool", false, {}},
  };
  for (const auto& c : cases) {
    const auto m = FuzzyScore(c.pattern, c.text);
    EXPECT_EQ(m.has_value(), c.matches) << c.pattern << " in " << c.text;
    if (m && c.matches) {
      EXPECT_EQ(m->matched, c.positions) << c.pattern << " in " << c.text;
    }
  }
}

TEST(TermList, FilterNarrowsAndEnterAccepts) {
  List list(Rows(120), 94, 27);
  (void)list.Update(Key("/"));
  EXPECT_TRUE(list.SettingFilter());
  EXPECT_EQ(list.VisibleCount(), 120) << "an empty filter lets everything through";
  Press(list, "m 10");
  EXPECT_EQ(list.FilterValue(), "m 10");
  // "Item 100".."Item 109" hold "m 10" as one run and come first, in their order; "Item 010" has a gap.
  ASSERT_GE(list.VisibleCount(), 11);
  EXPECT_EQ(TitleOf(list.SelectedItem()), "Item 100");
  EXPECT_EQ(list.Index(), 0);
  // The size check above has to stop the test on failure, because begin() + 10 below would lie
  // past the end of a shorter result.
  const auto visible = list.VisibleItems();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(visible[static_cast<std::size_t>(i)].Title(), "Item 10" + std::to_string(i));
  EXPECT_TRUE(std::any_of(visible.begin() + 10, visible.end(), [](const Item& i) { return i.Title() == "Item 010"; }));
  EXPECT_TRUE(std::none_of(visible.begin(), visible.end(), [](const Item& i) { return i.Title() == "Item 011"; }))
      << "Item 011 has no 0 after its 1";
  // Adding 6 before dividing by 7 rounds up: 13 matches would give 19 / 7 = 2 pages.
  EXPECT_EQ(list.TotalPages(), (list.VisibleCount() + 6) / 7);
  list.CursorDown();
  EXPECT_EQ(TitleOf(list.SelectedItem()), "Item 101");
  // Index() counts among the visible entries and GlobalIndex() among all of them. "Item 101" is
  // the second match, index 1, but position 100 in the full list.
  EXPECT_EQ(list.GlobalIndex(), 100);

  (void)list.Update(Key("enter"));
  EXPECT_EQ(list.GetFilterState(), FilterState::kFilterApplied);
  EXPECT_FALSE(list.SettingFilter());
  EXPECT_EQ(TitleOf(list.SelectedItem()), "Item 101") << "accepting keeps the cursor";
  // Keys move the cursor again instead of typing.
  (void)list.Update(Key("j"));
  EXPECT_EQ(list.FilterValue(), "m 10");
  EXPECT_EQ(list.Index(), 2);
  EXPECT_EQ(list.Items().size(), 120u) << "the list keeps all entries";

  (void)list.Update(Key("esc"));
  // Once a filter is applied, esc removes it, and the cursor goes back to the first entry instead
  // of following the one that was selected.
  EXPECT_EQ(list.GetFilterState(), FilterState::kUnfiltered);
  EXPECT_EQ(list.VisibleCount(), 120);
  EXPECT_EQ(list.Index(), 0);
}

// While the filter is being typed, esc must drop both the text and the narrowing; enter is the key
// that keeps them.
TEST(TermList, EscWhileFilteringCancels) {
  List list(Rows(30), 94, 27);
  (void)list.Update(Key("/"));
  Press(list, "025");
  EXPECT_LT(list.VisibleCount(), 30);
  (void)list.Update(Key("esc"));
  EXPECT_EQ(list.GetFilterState(), FilterState::kUnfiltered);
  EXPECT_EQ(list.FilterValue(), "");
  EXPECT_EQ(list.VisibleCount(), 30);
  EXPECT_EQ(TitleOf(list.SelectedItem()), "Item 001");
}

// Only "Songby Björk" has a b with a j after it. Backspace leaves "b", which "Otherby Blur" holds
// too and "Thirdx" does not, so two entries remain.
TEST(TermList, FilterMatchesTheDescriptionPartOfTheFilterValue) {
  std::vector<Item> items = {Item(Row{"Song", "by Björk"}), Item(Row{"Other", "by Blur"}), Item(Row{"Third", "x"})};
  List list(items, 60, 27);
  (void)list.Update(Key("/"));
  Press(list, "bj");
  ASSERT_EQ(list.VisibleCount(), 1);
  EXPECT_EQ(TitleOf(list.SelectedItem()), "Song");
  (void)list.Update(Key("backspace"));
  EXPECT_EQ(list.VisibleCount(), 2) << "deleting widens the filter again";
}

TEST(TermList, NothingMatchedAndEmptyAccept) {
  List list(Rows(5), 60, 27);
  (void)list.Update(Key("/"));
  Press(list, "zzz");
  EXPECT_EQ(list.VisibleCount(), 0);
  EXPECT_EQ(list.SelectedItem(), nullptr);
  EXPECT_NE(Grid::Parse(list.View(), 60, 27).PlainText().find("Nothing matched."), std::string::npos);
  // Three backspaces remove "zzz", so enter finds an empty pattern. Staying in the applied state
  // would leave a filter that has nothing to filter by.
  for (int i = 0; i < 3; ++i) (void)list.Update(Key("backspace"));
  (void)list.Update(Key("enter"));
  EXPECT_EQ(list.GetFilterState(), FilterState::kUnfiltered) << "accepting an empty filter drops it";
}

// Of the first ten entries, 001 and 010 hold the characters of "m 01" in order. The pattern must
// be kept and run again on the new set, or the visible entries would still be those of the old
// one.
TEST(TermList, SetItemsWhileFilteredFiltersTheNewEntries) {
  List list(Rows(10), 94, 27);
  (void)list.Update(Key("/"));
  Press(list, "m 01");
  (void)list.Update(Key("enter"));
  const int before = list.VisibleCount();
  list.SetItems(Rows(20));
  EXPECT_GT(list.VisibleCount(), before) << "Item 011..019 match too";
  EXPECT_EQ(list.GetFilterState(), FilterState::kFilterApplied);
}

// The entries follow the list's state. With the quit entry off and six additional ones there are 3
// + 6 + 1 = 10. An applied filter adds an "esc" that clears it, making 11, and clearing the filter
// brings the count back to 10.
TEST(TermList, ShortHelpComposition) {
  List list(Rows(10), 94, 27);
  EXPECT_EQ(HelpKeys(list.ShortHelp()), (std::vector<std::string>{"↑/k", "↓/j", "/", "q", "?"}));

  list.DisableQuitKeybindings();
  list.SetAdditionalShortHelpKeys(ExtraShort);
  EXPECT_EQ(HelpKeys(list.ShortHelp()),
            (std::vector<std::string>{"↑/k", "↓/j", "/", "esc", "s", "ctrl+c", "ctrl+r", "ctrl+shift+c", "d", "?"}));

  (void)list.Update(Key("/"));
  EXPECT_EQ(HelpKeys(list.ShortHelp()), (std::vector<std::string>{"enter", "esc"}))
      << "the additional entries are left out while the filter is typed";
  Press(list, "1");
  (void)list.Update(Key("enter"));
  EXPECT_EQ(HelpKeys(list.ShortHelp()), (std::vector<std::string>{"↑/k", "↓/j", "/", "esc", "esc", "s", "ctrl+c",
                                                                  "ctrl+r", "ctrl+shift+c", "d", "?"}))
      << "after accepting: clear filter, then the additional entries again";
  (void)list.Update(Key("esc"));
  EXPECT_EQ(list.ShortHelp().size(), 10u);
}

TEST(TermList, DisabledAdditionalEntriesAreLeftOut) {
  List list(Rows(3), 94, 27);
  // An entry appears only if it is enabled and has at least one key: "x" fails the first rule and
  // "y" the second. Additional entries go between the quit entry and "?".
  list.SetAdditionalShortHelpKeys([] {
    KeyBinding off = Binding({"x"}, "x", "hidden");
    off.enabled = false;
    return std::vector<KeyBinding>{off, Binding({}, "y", "no keys"), Binding({"z"}, "z", "shown")};
  });
  EXPECT_EQ(HelpKeys(list.ShortHelp()), (std::vector<std::string>{"↑/k", "↓/j", "/", "q", "z", "?"}));
}

TEST(TermList, FullHelpColumns) {
  List list(Rows(10), 94, 27);
  list.DisableQuitKeybindings();
  list.SetAdditionalFullHelpKeys(ExtraFull);
  const auto columns = list.FullHelp();
  // Movement, then filter and help, then the additional entries. Ten of those split evenly would
  // be 5 per column, but a column is filled up to 6, the length of the movement column, so the
  // split is 6 and 4.
  ASSERT_EQ(columns.size(), 4u);
  EXPECT_EQ(HelpKeys(columns[0]), (std::vector<std::string>{"↑/k", "↓/j", "→/l/pgdn", "←/h/pgup", "g/home", "G/end"}));
  EXPECT_EQ(HelpKeys(columns[1]), (std::vector<std::string>{"/", "?"})) << "quit entries are off with the quit keys";
  // The extra entries in at most two columns, none shorter than the movement column.
  EXPECT_EQ(HelpKeys(columns[2]), (std::vector<std::string>{"esc", "s", ">", "<", "+", "-"}));
  EXPECT_EQ(HelpKeys(columns[3]), (std::vector<std::string>{"ctrl+c", "ctrl+r", "ctrl+shift+c", "d"}));

  (void)list.Update(Key("/"));
  const auto filtering = list.FullHelp();
  // Other keys are typed into the filter in this state, so only the two that end it are worth
  // listing.
  ASSERT_EQ(filtering.size(), 1u);
  EXPECT_EQ(HelpKeys(filtering[0]), (std::vector<std::string>{"enter", "esc"}));
}

TEST(TermList, QuestionMarkTogglesFullHelpAndShrinksThePage) {
  List list(Rows(100), 94, 27);
  list.SetAdditionalFullHelpKeys(ExtraFull);
  EXPECT_EQ(list.PerPage(), 7);
  (void)list.Update(Key("?"));
  EXPECT_TRUE(list.ShowingFullHelp());
  // The help is as tall as its longest column, six entries. Those five extra rows cost two entries
  // at three rows each, so 7 falls to 5.
  EXPECT_EQ(list.PerPage(), 5) << "six help lines instead of one";
  const std::string text = Grid::Parse(list.View(), 94, 27).PlainText();
  EXPECT_NE(text.find("seek forward"), std::string::npos);
  EXPECT_NE(text.find("close help"), std::string::npos);
  (void)list.Update(Key("?"));
  EXPECT_FALSE(list.ShowingFullHelp());
  EXPECT_EQ(list.PerPage(), 7);
}

// "esc" quits here only because no filter is set; otherwise it cancels or clears the filter. After
// DisableQuitKeybindings() even "ctrl+c" gives an empty command, so the program around the list
// has to handle quitting itself.
TEST(TermList, QuitBindingsCanBeSwitchedOff) {
  struct Case {
    const char* key;
    bool quits_by_default;
  };
  const Case cases[] = {{"q", true}, {"esc", true}, {"ctrl+c", true}, {"x", false}, {"alt+q", false}};
  for (const auto& c : cases) {
    List list(Rows(3), 40, 27);
    EXPECT_EQ(list.Update(Key(c.key)).kind() == Cmd::Kind::kQuit, c.quits_by_default) << c.key;
    list.DisableQuitKeybindings();
    EXPECT_FALSE(list.Update(Key(c.key))) << c.key;
  }
}

TEST(TermList, ViewLayout) {
  List list(Rows(500), 94, 27);
  list.SetTitle("MELKO");
  list.SetStatusMessage("Now playing something");
  list.DisableQuitKeybindings();
  list.SetAdditionalShortHelpKeys(ExtraShort);
  // Selecting the second entry shows one entry without the "│" marker and one with it, on both its
  // title and description rows.
  list.Select(1);
  const std::string view = list.View();
  const Grid grid = Grid::Parse(view, 94, 27);
  // 26 line breaks separate 27 lines; a break after the last line would make the view one row too
  // tall.
  EXPECT_EQ(std::count(view.begin(), view.end(), '\n'), 26) << "exactly the height";
  EXPECT_EQ(BlockWidth(view), 94);
  EXPECT_EQ(grid.Line(0), "   MELKO   Now playing something");
  EXPECT_EQ(grid.Line(2), "  500 items");
  EXPECT_EQ(grid.Line(4), "  Item 001");
  EXPECT_EQ(grid.Line(5), "  description 1");
  EXPECT_EQ(grid.Line(6), "");
  EXPECT_EQ(grid.Line(7), "│ Item 002");
  EXPECT_EQ(grid.Line(8), "│ description 2");
  EXPECT_EQ(grid.Line(22), "  Item 007");
  // substr counts bytes: two spaces, then two dots of three UTF-8 bytes each.
  EXPECT_EQ(grid.Line(24).substr(0, 2 + 3 + 3), "  •○") << "page indicator under the entries";
  EXPECT_EQ(grid.Line(26), "  ↑/k up • ↓/j down • / filter • esc back • s search • ctrl+c quit • ctrl+r start radio …");
}

TEST(TermList, ViewWhileFilteringShowsPromptAndLeavesExtraHelpOut) {
  List list(Rows(50), 94, 27);
  list.SetTitle("MELKO");
  list.SetAdditionalShortHelpKeys(ExtraShort);
  (void)list.Update(Key("/"));
  Press(list, "04");
  const Grid grid = Grid::Parse(list.View(), 94, 27);
  // The prompt takes the row of the title, and the status row names the pattern and the number of
  // matches, so the entries still start at row 4.
  EXPECT_EQ(grid.Line(0), "  Filter: 04");
  // 004, 014, 024, 034 and 040..049; a 0 that starts a number beats one inside it.
  EXPECT_EQ(grid.Line(2), "  “04” 14 items");
  EXPECT_EQ(grid.Line(4), "│ Item 040");
  EXPECT_EQ(grid.Line(26), "  enter apply filter • esc cancel");
}

TEST(TermList, MatchedCharactersAreUnderlined) {
  SetDefaultColorProfile(ColorProfile::kAnsi16);
  List list({Item(BasicItem{"Item 042", "d"}), Item(BasicItem{"Other", "d"})}, 40, 27);
  (void)list.Update(Key("/"));
  Press(list, "42");
  const Grid grid = Grid::Parse(list.View(), 40, 27);
  ASSERT_EQ(grid.Line(4), "│ Item 042");
  // Titles start at column 2, after the marker and a space, so the matched positions 6 and 7 of
  // "Item 042" are columns 8 and 9.
  for (int x = 2; x < 10; ++x) EXPECT_EQ(grid.At(x, 4).style.underline, x == 8 || x == 9) << x;
  EXPECT_FALSE(grid.At(2, 5).style.underline) << "the description line has no match";
  SetDefaultColorProfile(ColorProfile::kTrueColor);
}

TEST(TermList, WideTitlesAreCutToTheWidth) {
  List list({Item(BasicItem{"東京東京東京東京東京", "é"})}, 12, 27);
  const std::string view = list.View();
  EXPECT_EQ(BlockWidth(view), 12);
  const Grid grid = Grid::Parse(view, 12, 27);
  // These characters are two columns wide. Marker and space take 2, four characters 8 and "…" 1,
  // so 11 of the 12 columns are used. A fifth character would fill the width and leave no room for
  // "…".
  EXPECT_EQ(grid.Line(4), "│ 東京東京…");
}

// The text differs from "Nothing matched.", which is for a filter that lets no entry through.
TEST(TermList, EmptyListSaysSo) {
  List list({}, 40, 27);
  const Grid grid = Grid::Parse(list.View(), 40, 27);
  EXPECT_EQ(grid.Line(4), "  No items.");
  EXPECT_EQ(list.SelectedItem(), nullptr);
}

}  // namespace
}  // namespace melko::term

namespace melko::term {
namespace {

// Whatever the size and the keys, the view fills exactly its size.
TEST(TermList, ViewAlwaysFillsItsSize) {
  const char* keys[] = {"j", "k", "l", "h", "G", "g", "/", "1", "2", "backspace", "enter", "esc", "?", "down", "up"};
  for (int height = 1; height <= 40; height += 3) {
    for (int width = 4; width <= 120; width += 13) {
      List list(Rows(57), width, height);
      list.SetTitle("MELKO");
      list.SetStatusMessage("a status message that is rather long for a narrow list 東京");
      list.SetAdditionalFullHelpKeys(ExtraFull);
      list.SetAdditionalShortHelpKeys(ExtraShort);
      // 7 and 15 share no factor, so each 15 steps in a row press all 15 keys, and width + height
      // shifts the key they start from. State carries over between steps, so "j" may move the
      // cursor once and be typed into the filter the next time.
      for (int step = 0; step < 40; ++step) {
        (void)list.Update(Key(keys[(step * 7 + width + height) % 15]));
        const std::string view = list.View();
        ASSERT_EQ(std::count(view.begin(), view.end(), '\n') + 1, height) << width << "x" << height;
        std::size_t start = 0;
        // The <= makes an empty last line count as a line to measure. On the last line find gives
        // npos, min turns it into the view's size, and start then moves past the end and stops the
        // loop.
        while (start <= view.size()) {
          const std::size_t end = std::min(view.find('\n', start), view.size());
          ASSERT_EQ(StringWidth(std::string_view(view).substr(start, end - start)), width) << width << "x" << height;
          start = end + 1;
        }
        // These must hold even when no entry matches or only one fits on a page; the lower limits
        // of 1 for both counts leave row 0 and page 0 valid.
        ASSERT_LE(list.Cursor(), list.PerPage() - 1);
        ASSERT_LT(list.Page(), list.TotalPages());
      }
    }
  }
}

}  // namespace
}  // namespace melko::term
