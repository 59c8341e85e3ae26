// interface.yml in melko's configuration folder: the user's own keys for the actions of the key table,
// and the colours and text styles of the interface's elements. Read once, before the interface starts;
// a mistake names the file, the line and what is wrong.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "term/color.hpp"
#include "term/list.hpp"
#include "term/progress_bar.hpp"
#include "term/style.hpp"
#include "term/text_input.hpp"
#include "tui/keys.hpp"

namespace melko::tui {

// What the file says of one element; what it leaves out stays as melko draws it.
struct ElementStyle {
  std::optional<term::Color> fg;
  std::optional<term::Color> bg;
  std::optional<bool> bold;
  std::optional<bool> faint;
  std::optional<bool> italic;
  std::optional<bool> underline;
  std::optional<bool> reverse;
};

struct InterfaceSettings {
  std::vector<KeyRow> keys = DefaultKeyTable();  // the key table with the file's bindings
  std::map<std::string, ElementStyle> styles;    // by element name
};

// The elements the file can style, in the order the README lists them.
const std::vector<std::string_view>& StyleElements();

// The settings `text` gives; `path` names the file in the errors ("<path>:<line>: <what is wrong>").
Result<InterfaceSettings> ParseInterfaceSettings(std::string_view text, const std::string& path);
// The settings of the file at `path`; a file that does not exist gives the defaults.
Result<InterfaceSettings> LoadInterfaceSettings(const std::string& path);

// The parts of the interface that the styles apply to.
struct StyledParts {
  term::ListStyles* list = nullptr;
  term::HelpStyles* help = nullptr;
  term::ProgressBar* progress = nullptr;
  term::TextInput* input = nullptr;
  term::Style* frame = nullptr;
  term::Style* stale = nullptr;  // the "as of 12:03" line
};
// Without colours (NO_COLOR): what colour told apart is told by text attributes instead.
void UseNoColorLook(const StyledParts& parts);
// Applies the file's styles on top of what the parts hold.
void ApplyStyles(const std::map<std::string, ElementStyle>& styles, const StyledParts& parts);

}  // namespace melko::tui
