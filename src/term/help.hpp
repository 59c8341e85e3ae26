// Help text drawn from key bindings: a one-line short form and a full form in columns.
#pragma once

#include <string>
#include <vector>

#include "term/key_binding.hpp"
#include "term/style.hpp"

namespace melko::term {

// How help is drawn.
struct HelpStyles {
  Style key;        // the help key ("↑/k")
  Style desc;       // the description ("up")
  Style separator;  // between short entries and between full columns
  Style ellipsis;   // the mark that more entries did not fit
};

// The default look: keys brighter than their descriptions, both grey.
HelpStyles DefaultHelpStyles();

// Draws help from bindings; disabled bindings are left out.
class Help {
 public:
  // The separator between short entries.
  std::string short_separator = " • ";
  // The blanks between full-help columns.
  std::string full_separator = "    ";
  // Shown when entries did not fit in the width.
  std::string ellipsis = "…";
  // Styles of the parts.
  HelpStyles styles = DefaultHelpStyles();

  // "key desc • key desc …" on one line, cut before the first entry that does not fit in `width` (0: no limit).
  std::string ShortHelpView(const std::vector<KeyBinding>& bindings, int width) const;
  // The columns side by side, each a list of "key desc" lines; cut before the first column that does not fit.
  std::string FullHelpView(const std::vector<std::vector<KeyBinding>>& columns, int width) const;
};

}  // namespace melko::term
