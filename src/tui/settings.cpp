/*
 * Turns the user's YAML text into key bindings and element styles, and lays those styles over the
 * interface's parts. LoadInterfaceSettings reads the file and hands its text to
 * ParseInterfaceSettings, which sends the keys: section to ReadKeys and each entry of styles: to
 * ReadStyle. Both write straight into the settings being built, and the first mistake ends the
 * parse with a "path:line:" error, so a caller gets complete settings or none. ApplyStyles is a
 * separate, later step: it changes only what the file set and leaves the other attributes as they
 * were.
 */
#include "tui/settings.hpp"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <sstream>

#include "term/utf8.hpp"
#include "term/width.hpp"

namespace melko::tui {
namespace {

// A mistake at `node`'s line.
Error At(const std::string& path, const YAML::Node& node, const std::string& what) {
  const int line = node.Mark().line >= 0 ? node.Mark().line + 1 : 0;
  return Error(path + ":" + std::to_string(line) + ": " + what);
}

// The separator goes in front of a name once something has been written, so there is none at
// either end and an empty list gives "".
std::string Joined(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::string_view n : names) out += (out.empty() ? "" : ", ") + std::string(n);
  return out;
}

// --- Keys --------------------------------------------------------------------------------------------

// Key names the decoder gives (see term::KeyMsg), without modifiers.
constexpr std::array kNamedKeys = {"enter", "esc",  "backspace", "tab",    "up",     "down", "left", "right", "home",
                                   "end",   "pgup", "pgdown",    "insert", "delete", "f1",   "f2",   "f3",    "f4",
                                   "f5",    "f6",   "f7",        "f8",     "f9",     "f10",  "f11",  "f12",   "space"};

// The table holds C strings, but comparing one with a string_view compares the characters, not the
// pointers.
bool IsNamedKey(std::string_view name) {
  return std::find(kNamedKeys.begin(), kNamedKeys.end(), name) != kNamedKeys.end();
}

// The key name as the decoder gives it, or nullopt when no key press is called that. "space" is the
// blank key; a single printable character is itself; "ctrl+" takes a letter or a named key, "alt+" and
// "shift+" go before named keys ("alt+" before characters too).
std::optional<std::string> KeyName(std::string text) {
  if (text.empty()) return std::nullopt;
  if (text == "space") return std::string(" ");
  // The blank has to return here: the one-character test below asks for a rune above 0x20 and
  // would refuse it.
  if (text == " ") return text;
  std::string prefix;
  bool ctrl = false, shift = false;
  // Modifiers are taken off once each, in the order alt, ctrl, shift: "alt+ctrl+x" is accepted,
  // "ctrl+alt+x" is not, because "alt+x" is then left over as the key. The size tests need
  // something after the plus, so `text` is never empty further down, and "alt++" means alt with
  // the plus key.
  if (text.rfind("alt+", 0) == 0 && text.size() > 4) {
    prefix += "alt+";
    text = text.substr(4);
  }
  if (text.rfind("ctrl+", 0) == 0 && text.size() > 5) {
    ctrl = true;
    text = text.substr(5);
  }
  if (text.rfind("shift+", 0) == 0 && text.size() > 6) {
    shift = true;
    text = text.substr(6);
  }
  const term::DecodedRune rune = term::DecodeRune(text);
  // The rune has to fill the whole text, so a character of several bytes passes but "ab" does not.
  // Control characters, 0x7f and runes of no width are refused.
  const bool one_char = rune.valid && rune.size == text.size() && rune.rune > 0x20 && rune.rune != 0x7f &&
                        term::RuneWidth(rune.rune) >= 1;
  // "space" is in the name table but is left out here, since its decoded form is the blank
  // returned above. Behind a modifier it falls through to nullopt.
  if (IsNamedKey(text) && text != "space") {
    if (shift && text == "tab") return prefix + (ctrl ? "ctrl+" : "") + "shift+tab";
    return prefix + (ctrl ? "ctrl+" : "") + (shift ? "shift+" : "") + text;
  }
  if (shift) return std::nullopt;  // shifted characters are the characters themselves ("A")
  if (ctrl) {
    // Named keys have already returned, so only a lowercase ASCII letter is left for ctrl:
    // "ctrl+r" passes, "ctrl+R" and "ctrl+1" do not.
    if (text.size() == 1 && text[0] >= 'a' && text[0] <= 'z') return prefix + "ctrl+" + text;
    return std::nullopt;
  }
  if (one_char) return prefix + text;
  return std::nullopt;
}

// The views point at the rows' names instead of copying them, so use them only while the table
// stands unchanged.
std::vector<std::string_view> ActionNames(const std::vector<KeyRow>& table) {
  std::vector<std::string_view> names;
  for (const KeyRow& row : table) names.push_back(row.name);
  return names;
}

// `table` comes in holding the built-in bindings, and an action the file doesn't mention keeps its
// keys. Rows are changed as they are read, so after an error the table may be half updated and
// must be dropped, as ParseInterfaceSettings does.
Status ReadKeys(const YAML::Node& keys, const std::string& path, std::vector<KeyRow>& table) {
  if (!keys.IsMap()) return At(path, keys, "keys: give each action its key or a list of keys");
  // Where each row's keys came from: the file's line, or 0 for melko's own binding.
  std::vector<int> line_of(table.size(), 0);
  for (const auto& entry : keys) {
    // A key that is not a scalar makes as() throw; ParseInterfaceSettings catches that and turns
    // it into an error with its line.
    const std::string action = entry.first.as<std::string>();
    auto row = std::find_if(table.begin(), table.end(), [&](const KeyRow& r) { return r.name == action; });
    if (row == table.end()) {
      return At(path, entry.first,
                "unknown action \"" + action + "\" (the actions are " + Joined(ActionNames(table)) + ")");
    }
    const YAML::Node& value = entry.second;
    // A single key and a list are brought to one form. A null value or an empty list leaves this
    // empty, which unbinds the action.
    std::vector<YAML::Node> given;
    if (value.IsScalar()) {
      given.push_back(value);
    } else if (value.IsSequence()) {
      for (const auto& k : value) given.push_back(k);
    } else if (!value.IsNull()) {
      return At(path, value, action + ": give a key or a list of keys");
    }
    std::vector<std::string> bound;
    for (const YAML::Node& k : given) {
      if (!k.IsScalar()) return At(path, k, action + ": a key is written as its name, such as n, ctrl+r or space");
      const std::string text = k.as<std::string>();
      const auto name = KeyName(text);
      if (!name) {
        return At(path, k,
                  "unknown key \"" + text + "\" for " + action +
                      " (a character, space, enter, esc, tab, backspace, up, down, "
                      "left, right, home, end, pgup, pgdown, insert, delete, f1 to f12, with ctrl+, alt+ "
                      "or shift+ before them)");
      }
      // Compared after KeyName, so two spellings of one key, such as "space" and " ", are kept
      // once.
      if (std::find(bound.begin(), bound.end(), *name) == bound.end()) bound.push_back(*name);
    }
    const std::size_t at = static_cast<std::size_t>(row - table.begin());
    // The file's keys replace the built-in ones rather than adding to them. The table never
    // changes size here, so `row` stays valid and `at` fits `line_of` too.
    row->keys = std::move(bound);
    line_of[at] = entry.first.Mark().line + 1;
  }
  // No key may do two things.
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Checked only when the whole section is in, so that a file can swap the keys of two actions
    // without a clash halfway through.
    for (std::size_t j = i + 1; j < table.size(); ++j) {
      for (const std::string& key : table[j].keys) {
        if (std::find(table[i].keys.begin(), table[i].keys.end(), key) == table[i].keys.end()) continue;
        const std::size_t later = line_of[i] > line_of[j] ? i : j;
        const std::size_t other = later == i ? j : i;
        const std::string shown = key == " " ? "space" : key;
        const std::string where = line_of[other] > 0 ? "line " + std::to_string(line_of[other]) : "melko's own binding";
        return Error(path + ":" + std::to_string(line_of[later]) + ": the key \"" + shown + "\" is bound twice: to " +
                     table[later].name + " and to " + table[other].name + " (" + where + ")");
      }
    }
  }
  return {};
}

// --- Styles ------------------------------------------------------------------------------------------

constexpr std::array<std::string_view, 8> kColourNames = {"black", "red",     "green", "yellow",
                                                          "blue",  "magenta", "cyan",  "white"};

// "red", "bright_red", "default", "#5f5fd7" or a palette number 0-255.
std::optional<term::Color> ColourNamed(const std::string& text) {
  if (text == "default" || text == "none") return term::Color();
  for (std::size_t i = 0; i < kColourNames.size(); ++i) {
    // The index is the ANSI colour number, so the order of kColourNames matters: "red" is 1 and
    // "bright_red" is 1 + 8 = 9.
    if (text == kColourNames[i]) return term::Color::Ansi(static_cast<int>(i));
    if (text == "bright_" + std::string(kColourNames[i])) return term::Color::Ansi(static_cast<int>(i) + 8);
  }
  if (text.size() == 7 && text[0] == '#' &&
      std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return term::Color::Hex(text);
  // At most three digits reach stoi, so it can neither throw nor overflow. "255" is a palette
  // number; "256" falls through to nullopt.
  if (!text.empty() && text.size() <= 3 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int n = std::stoi(text);
    if (n <= 255) return term::Color::Ansi256(n);
  }
  return std::nullopt;
}

// Fills in only the parts the node names. The others stay unset in `out`, which Styled reads as
// "leave alone" and not as false.
Status ReadStyle(const YAML::Node& node, const std::string& path, const std::string& element, ElementStyle& out) {
  if (node.IsScalar()) {
    // A colour alone is the foreground.
    const auto colour = ColourNamed(node.as<std::string>());
    if (!colour) return At(path, node, "unknown colour \"" + node.as<std::string>() + "\" for " + element);
    out.fg = colour;
    return {};
  }
  if (!node.IsMap())
    return At(path, node, element + ": give a colour, or fg, bg, bold, faint, italic, underline, reverse");
  for (const auto& part : node) {
    const std::string key = part.first.as<std::string>();
    const YAML::Node& value = part.second;
    if (key == "fg" || key == "bg") {
      // Anything but a scalar becomes "", which ColourNamed refuses. That includes an unquoted
      // #5f5fd7: YAML takes it for a comment and the value is null, so hex colours need quotes.
      const std::string text = value.IsScalar() ? value.as<std::string>() : "";
      const auto colour = ColourNamed(text);
      if (!colour) {
        return At(path, value,
                  "unknown colour \"" + text + "\" for " + element + "." + key +
                      " (black, red, green, yellow, blue, magenta, cyan, white, bright_ before "
                      "them, default, #rrggbb or 0 to 255)");
      }
      (key == "fg" ? out.fg : out.bg) = colour;
      continue;
    }
    // Picks the field to set, so that the boolean is read and checked in one place for all five
    // flags.
    std::optional<bool>* flag = key == "bold"        ? &out.bold
                                : key == "faint"     ? &out.faint
                                : key == "italic"    ? &out.italic
                                : key == "underline" ? &out.underline
                                : key == "reverse"   ? &out.reverse
                                                     : nullptr;
    if (flag == nullptr) {
      return At(path, part.first,
                "unknown style \"" + key + "\" for " + element + " (fg, bg, bold, faint, italic, underline, reverse)");
    }
    bool on = false;
    // decode() reports a bad value by returning false, where as<bool>() would throw and the
    // message would lose the element and key.
    if (!value.IsScalar() || !YAML::convert<bool>::decode(value, on))
      return At(path, value, element + "." + key + ": write true or false");
    *flag = on;
  }
  return {};
}

// Each setter's result is assigned back, and unset fields are skipped. A flag set to false is
// still applied, so "bold: false" takes bold off a style that had it.
term::Style Styled(term::Style style, const ElementStyle& e) {
  if (e.fg) style = style.Foreground(*e.fg);
  if (e.bg) style = style.Background(*e.bg);
  if (e.bold) style = style.Bold(*e.bold);
  if (e.faint) style = style.Faint(*e.faint);
  if (e.italic) style = style.Italic(*e.italic);
  if (e.underline) style = style.Underline(*e.underline);
  if (e.reverse) style = style.Reverse(*e.reverse);
  return style;
}

}  // namespace

// The names a file may use under styles:. ApplyStyles compares against the same spellings, so a
// new element needs an entry here and a line there; with only the entry it would be accepted and
// change nothing.
const std::vector<std::string_view>& StyleElements() {
  static const std::vector<std::string_view> names = {
      "title",     "status",          "count",         "empty",         "row",           "row_detail",
      "selected",  "selected_detail", "selected_mark", "match",         "filter_prompt", "help_key",
      "help_text", "frame",           "progress_done", "progress_left", "search_prompt", "stale"};
  return names;
}

Result<InterfaceSettings> ParseInterfaceSettings(std::string_view text, const std::string& path) {
  InterfaceSettings settings;
  YAML::Node root;
  try {
    root = YAML::Load(std::string(text));
  } catch (const YAML::Exception& e) {
    return Error(path + ":" + std::to_string(e.mark.line + 1) + ": " + e.msg);
  }
  if (root.IsNull()) return settings;  // empty, or comments only
  if (!root.IsMap()) return At(path, root, "expected the sections keys: and styles:");
  // The as() calls on section, action and element names throw when the node is not a scalar, so
  // the walk needs its own try besides the one around Load.
  try {
    for (const auto& section : root) {
      const std::string name = section.first.as<std::string>();
      if (name == "keys") {
        // A bare "keys:" with nothing under it counts as not given, so the built-in bindings stay.
        if (section.second.IsNull()) continue;
        if (auto read = ReadKeys(section.second, path, settings.keys); !read) return read.error();
      } else if (name == "styles") {
        if (section.second.IsNull()) continue;
        if (!section.second.IsMap()) return At(path, section.second, "styles: give each element its style");
        for (const auto& entry : section.second) {
          const std::string element = entry.first.as<std::string>();
          const auto& known = StyleElements();
          if (std::find(known.begin(), known.end(), element) == known.end())
            return At(path, entry.first,
                      "unknown element \"" + element + "\" (the elements are " + Joined(known) + ")");
          // operator[] creates the element's entry on first use. The name was checked just before,
          // so the map never holds an unknown element.
          if (auto read = ReadStyle(entry.second, path, element, settings.styles[element]); !read) return read.error();
        }
      } else {
        return At(path, section.first, "unknown section \"" + name + "\" (the sections are keys and styles)");
      }
    }
  } catch (const YAML::Exception& e) {
    return Error(path + ":" + std::to_string(e.mark.line + 1) + ": " + e.msg);
  }
  return settings;
}

Result<InterfaceSettings> LoadInterfaceSettings(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return InterfaceSettings{};  // no file: melko's own keys and look
  std::ostringstream text;
  // For an empty file this sets the fail bit on `text`, not on `in`; the empty string then parses
  // as null and gives the defaults.
  text << in.rdbuf();
  if (in.bad()) return Error(path + ": cannot be read");
  return ParseInterfaceSettings(text.str(), path);
}

// Changes the list's styles in place; without a list it does nothing. ApplyStyles writes to the
// same styles, so where both set an attribute, such as reverse on the title, the later call
// decides.
void UseNoColorLook(const StyledParts& p) {
  // The title and the selection stand out by reverse and bold where colour did it.
  if (p.list != nullptr) {
    p.list->title = p.list->title.Reverse();
    p.list->selected_title = p.list->selected_title.Bold();
    p.list->selected_desc = p.list->selected_desc.Bold();
  }
}

// Null parts are skipped, so a caller can pass only those it has. Each element has a target of its
// own, so the map's order does not matter. Styles build on what is there: attributes set by an
// earlier call stay unless this one sets them again.
void ApplyStyles(const std::map<std::string, ElementStyle>& styles, const StyledParts& p) {
  for (const auto& [name, e] : styles) {
    if (p.list != nullptr) {
      term::ListStyles& l = *p.list;
      if (name == "title") l.title = Styled(l.title, e);
      if (name == "status") l.status_message = Styled(l.status_message, e);
      if (name == "count") l.status_bar = Styled(l.status_bar, e);
      if (name == "empty") l.no_items = Styled(l.no_items, e);
      if (name == "row") l.normal_title = Styled(l.normal_title, e);
      if (name == "row_detail") l.normal_desc = Styled(l.normal_desc, e);
      if (name == "selected") l.selected_title = Styled(l.selected_title, e);
      if (name == "selected_detail") l.selected_desc = Styled(l.selected_desc, e);
      if (name == "selected_mark") l.selected_mark = Styled(l.selected_mark, e);
      if (name == "match") l.match = Styled(l.match, e);
      if (name == "filter_prompt") l.filter_prompt = Styled(l.filter_prompt, e);
    }
    if (p.help != nullptr) {
      if (name == "help_key") p.help->key = Styled(p.help->key, e);
      if (name == "help_text") p.help->desc = Styled(p.help->desc, e);
    }
    if (p.progress != nullptr) {
      // The bar holds plain colours rather than styles, so only the foreground counts here;
      // without fg it keeps its colour. The frame below likewise takes just fg, as its border
      // colour.
      if (name == "progress_done" && e.fg) p.progress->full_color = *e.fg;
      if (name == "progress_left" && e.fg) p.progress->empty_color = *e.fg;
    }
    if (p.input != nullptr && name == "search_prompt") p.input->prompt_style = Styled(p.input->prompt_style, e);
    if (p.frame != nullptr && name == "frame" && e.fg) *p.frame = p.frame->BorderForeground(*e.fg);
    if (p.stale != nullptr && name == "stale") *p.stale = Styled(*p.stale, e);
  }
}

}  // namespace melko::tui
