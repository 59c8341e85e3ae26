// interface.yml: bindings and styles read into the key table and the looks, and every kind of mistake
// refused with the file, the line and what is wrong.
#include "tui/settings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "term/sgr.hpp"

namespace melko::tui {
namespace {

// Feeds YAML text to the settings parser and checks the key table and styles that come out, or the
// exact message when the text is refused. Parsed settings do nothing by themselves: UseKeyTable
// puts the keys in force for ActionFor and ListKeys, and ApplyStyles writes the styles into the
// objects it is given. The key table in force is shared by the whole process, so a test that
// replaces it puts the default back. Row finds an action by name and must be given one the table
// has; its reference lives as long as the settings.
const KeyRow& Row(const InterfaceSettings& s, const std::string& name) {
  return *std::find_if(s.keys.begin(), s.keys.end(), [&](const KeyRow& r) { return r.name == name; });
}

TEST(InterfaceSettings, NoFileOrAnEmptyOneGivesMelkosOwnKeys) {
  // A missing file is not an error; it means no changes to the defaults.
  auto none = LoadInterfaceSettings("/nonexistent/melko/interface.yml");
  ASSERT_TRUE(none.ok()) << none.error().message();
  EXPECT_EQ(none->keys.size(), DefaultKeyTable().size());
  // A section heading with nothing under it has a null value in YAML and must be accepted like an
  // empty file.
  for (const char* text : {"", "# nothing yet\n", "keys:\nstyles:\n"}) {
    auto empty = ParseInterfaceSettings(text, "interface.yml");
    ASSERT_TRUE(empty.ok()) << text << ": " << empty.error().message();
    EXPECT_TRUE(empty->styles.empty());
    EXPECT_EQ(Row(*empty, "next").keys, std::vector<std::string>{"n"});
  }
}

TEST(InterfaceSettings, BindingsReplaceAnActionsKeysAndStylesAreRead) {
  // Covers the forms a binding can take: one key, a list, and an empty list. The colour is quoted
  // because an unquoted # after a space starts a YAML comment.
  auto s = ParseInterfaceSettings(
      "keys:\n"
      "  next: N\n"
      "  previous: [Z, ctrl+p]\n"
      "  select: [enter, space]\n"
      "  cursor_down: [down, J]\n"
      "  like: []\n"
      "  radio: alt+r\n"
      "styles:\n"
      "  title: {fg: bright_white, bg: \"#5f00af\", bold: true}\n"
      "  selected: magenta\n"
      "  stale: {italic: yes}\n",
      "interface.yml");
  ASSERT_TRUE(s.ok()) << s.error().message();
  // The file's keys replace the action's own and are not added to them, so "n" is gone from this
  // list.
  EXPECT_EQ(Row(*s, "next").keys, std::vector<std::string>{"N"});
  EXPECT_EQ(Row(*s, "previous").keys, (std::vector<std::string>{"Z", "ctrl+p"}));
  // The file says "space", but the table holds the character itself.
  EXPECT_EQ(Row(*s, "select").keys, (std::vector<std::string>{"enter", " "}));
  EXPECT_EQ(Row(*s, "cursor_down").keys, (std::vector<std::string>{"down", "J"}));
  // An empty list unbinds the action, unlike leaving it out, which keeps the default key.
  EXPECT_TRUE(Row(*s, "like").keys.empty());
  EXPECT_EQ(Row(*s, "radio").keys, std::vector<std::string>{"alt+r"});
  EXPECT_EQ(Row(*s, "play_pause").keys, std::vector<std::string>{"p"}) << "what the file leaves out stays";
  const ElementStyle& title = s->styles.at("title");
  EXPECT_EQ(title.fg, term::Color::Ansi(15));
  EXPECT_EQ(title.bg, term::Color::Hex("#5f00af"));
  EXPECT_EQ(title.bold, true);
  // A bare colour in place of a map is short for the foreground. Magenta is colour 5 of the 16,
  // bright_white is 15.
  EXPECT_EQ(s->styles.at("selected").fg, term::Color::Ansi(5));
  EXPECT_EQ(s->styles.at("stale").italic, true);

  // Applied: the list's styles and its key map follow.
  term::ListStyles list;
  // Starts out faint so that the check below can show the file's italic being added while faint
  // survives.
  term::Style stale = term::Style().Faint();
  ApplyStyles(s->styles, {.list = &list, .stale = &stale});
  EXPECT_EQ(list.title.text_style().fg, term::Color::Ansi(15));
  EXPECT_TRUE(list.title.text_style().bold);
  EXPECT_EQ(list.selected_title.text_style().fg, term::Color::Ansi(5));
  EXPECT_TRUE(stale.text_style().italic && stale.text_style().faint);
  // Until this call ActionFor and ListKeys still answer from the previous table.
  UseKeyTable(s->keys);
  const term::ListKeyMap map = ListKeys();
  EXPECT_EQ(map.cursor_down.keys, (std::vector<std::string>{"down", "J"}));
  // The help for rebound keys is made from the new list, with "down" written as an arrow, giving
  // "↓/J".
  EXPECT_EQ(map.cursor_down.help_key, "↓/J");
  EXPECT_EQ(map.cursor_up.help_key, "↑/k") << "melko's own keys keep their help";
  EXPECT_EQ(ActionFor(term::Key("N"), false), Action::kNext);
  // Case matters: N now skips, and the old n does nothing at all.
  EXPECT_EQ(ActionFor(term::Key("n"), false), std::nullopt);
  // Without this, later tests in the same process would run with the rebound keys.
  UseKeyTable(DefaultKeyTable());
}

TEST(InterfaceSettings, EachKindOfMistakeIsRefusedWithItsLine) {
  struct Case {
    std::string text;
    std::string error;  // the whole message
  };
  // Clashes are looked for in the merged table, so "next: p" collides with a default the file
  // never mentions, and that one has no line to name. When both bindings are in the file, the
  // message points at the later line and names the earlier. The space key is reported by its
  // written name, "space".
  const std::vector<Case> cases = {
      {"keys:\n  next: n\n  jump_around: j\n", "interface.yml:3: unknown action \"jump_around\""},
      {"keys:\n  next: ctrl+shift+n\n", "interface.yml:2: unknown key \"ctrl+shift+n\" for next"},
      {"keys:\n  next: [n, \"\"]\n", "interface.yml:2: unknown key \"\" for next"},
      {"keys:\n  next: sapce\n", "interface.yml:2: unknown key \"sapce\" for next"},
      {"styles:\n  title:\n    fg: purpleish\n", "interface.yml:3: unknown colour \"purpleish\" for title.fg"},
      {"styles:\n  title: {bg: \"#12345\"}\n", "interface.yml:2: unknown colour \"#12345\" for title.bg"},
      {"styles:\n  selected: 300\n", "interface.yml:2: unknown colour \"300\" for selected"},
      {"styles:\n  titel: red\n", "interface.yml:2: unknown element \"titel\""},
      {"styles:\n  title: {blink: true}\n", "interface.yml:2: unknown style \"blink\" for title"},
      {"keys:\n  next: p\n",
       "interface.yml:2: the key \"p\" is bound twice: to next and to play_pause (melko's own binding)"},
      {"keys:\n  next: m\n  shuffle: [z, m]\n",
       "interface.yml:3: the key \"m\" is bound twice: to shuffle and to next (line 2)"},
      {"keys:\n  search: space\n", "interface.yml:2: the key \"space\" is bound twice: to search and to select"},
      {"colours:\n  title: red\n", "interface.yml:1: unknown section \"colours\""},
      {"keys:\n  next: [n\n", "interface.yml:3:"},  // the YAML itself is broken
  };
  for (const Case& c : cases) {
    auto s = ParseInterfaceSettings(c.text, "interface.yml");
    ASSERT_FALSE(s.ok()) << c.text;
    // rfind from position 0 matches only at the start of the message. That lets the broken YAML
    // case give just file and line and leave the parser's own wording open.
    EXPECT_EQ(s.error().message().rfind(c.error, 0), 0u) << c.text << "\ngave: " << s.error().message();
  }
}

TEST(InterfaceSettings, TheReadmesFullExampleIsMelkosOwnSettings) {
  std::ifstream in(std::string(MELKO_SOURCE_DIR) + "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  // Looks for a yaml block that opens with "keys:", so other yaml examples in the README are
  // passed over.
  const std::size_t start = readme.find("```yaml\nkeys:\n");
  ASSERT_NE(start, std::string::npos);
  // Skips the fence line only, so the extracted text still begins with "keys:".
  const std::size_t body = start + std::string("```yaml\n").size();
  const std::string yaml = readme.substr(body, readme.find("```", body) - body);
  auto s = ParseInterfaceSettings(yaml, "README.md");
  ASSERT_TRUE(s.ok()) << s.error().message();
  // Every action is there, with the keys melko comes with.
  ASSERT_EQ(s->keys.size(), DefaultKeyTable().size());
  // Compares by position, so the parser has to keep the actions in the order of the default table.
  for (std::size_t i = 0; i < s->keys.size(); ++i) {
    EXPECT_EQ(s->keys[i].keys, DefaultKeyTable()[i].keys) << s->keys[i].name;
    // An action missing from the README would parse to its default and pass the check above, so
    // the text itself is searched for the name as well.
    EXPECT_NE(yaml.find("  " + s->keys[i].name + ":"), std::string::npos) << s->keys[i].name << " is not shown";
  }
  // Every element is there, and the styles change nothing of melko's own look.
  for (std::string_view element : StyleElements()) EXPECT_EQ(s->styles.count(std::string(element)), 1u) << element;
  // One set of styles is changed by the README's example and the other left alone; equal results
  // show that the example restates the defaults.
  term::ListStyles mine, defaults;
  term::HelpStyles help = term::DefaultHelpStyles();
  term::ProgressBar bar, default_bar;
  ApplyStyles(s->styles, {.list = &mine, .help = &help, .progress = &bar});
  // Collects pointers to matching members, so a new list style needs a pair here to be compared.
  for (auto [a, b] : {std::pair{&mine.title, &defaults.title},
                      {&mine.status_message, &defaults.status_message},
                      {&mine.status_bar, &defaults.status_bar},
                      {&mine.no_items, &defaults.no_items},
                      {&mine.normal_title, &defaults.normal_title},
                      {&mine.normal_desc, &defaults.normal_desc},
                      {&mine.selected_title, &defaults.selected_title},
                      {&mine.selected_desc, &defaults.selected_desc},
                      {&mine.selected_mark, &defaults.selected_mark},
                      {&mine.match, &defaults.match},
                      {&mine.filter_prompt, &defaults.filter_prompt}})
    EXPECT_EQ(a->text_style(), b->text_style());
  EXPECT_EQ(help.key.text_style(), term::DefaultHelpStyles().key.text_style());
  EXPECT_EQ(help.desc.text_style(), term::DefaultHelpStyles().desc.text_style());
  EXPECT_EQ(bar.full_color, default_bar.full_color);
  EXPECT_EQ(bar.empty_color, default_bar.empty_color);
}

}  // namespace
}  // namespace melko::tui
