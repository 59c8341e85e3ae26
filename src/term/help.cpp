/*
 * Renders key bindings as help text, fitting whole entries or whole columns into a width. Both
 * views measure before they append and stop at the first piece that does not fit, even if a later
 * one would. A width of 0 turns the limit off.
 */
#include "term/help.hpp"

#include <algorithm>

#include "term/width.hpp"

namespace melko::term {

HelpStyles DefaultHelpStyles() {
  return HelpStyles{
      Style().Foreground(Color::Hex("#c0c0c0")),
      Style().Foreground(Color::Hex("#808080")),
      Style().Foreground(Color::Hex("#626262")),
      Style().Foreground(Color::Hex("#626262")),
  };
}

std::string Help::ShortHelpView(const std::vector<KeyBinding>& bindings, int width) const {
  std::string out;
  int used = 0;
  bool first = true;
  for (const KeyBinding& b : bindings) {
    if (!b.Enabled()) continue;
    const std::string sep = first ? "" : short_separator;
    // The extra 1 is the blank between key and description: "q" with "quit" takes 6 cells, or 9
    // with the default separator in front.
    const int entry_width = StringWidth(sep) + StringWidth(b.help_key) + 1 + StringWidth(b.help_desc);
    if (width > 0 && used + entry_width > width) {
      const std::string tail = first ? ellipsis : " " + ellipsis;
      // The mark itself must also fit, otherwise the line just ends.
      if (used + StringWidth(tail) <= width) out += styles.ellipsis.Render(tail);
      break;
    }
    out += styles.separator.Render(sep) + styles.key.Render(b.help_key) + styles.desc.Render(" " + b.help_desc);
    used += entry_width;
    first = false;
  }
  return out;
}

std::string Help::FullHelpView(const std::vector<std::vector<KeyBinding>>& columns, int width) const {
  // Each column as its lines of plain width, before they are put side by side.
  struct Column {
    std::vector<std::string> lines;
    int width = 0;
  };
  std::vector<Column> drawn;
  int used = 0;
  bool cut = false;
  for (const auto& column : columns) {
    int key_width = 0;
    std::vector<const KeyBinding*> shown;
    for (const KeyBinding& b : column) {
      if (!b.Enabled()) continue;
      shown.push_back(&b);
      // The widest key sets the padding for its column, so descriptions line up.
      key_width = std::max(key_width, StringWidth(b.help_key));
    }
    // A column with nothing enabled is skipped whole, so it adds no stray separator.
    if (shown.empty()) continue;
    Column c;
    for (const KeyBinding* b : shown) {
      const std::string line =
          styles.key.Render(PadRight(b->help_key, key_width)) + styles.desc.Render(" " + b->help_desc);
      c.width = std::max(c.width, StringWidth(line));
      c.lines.push_back(line);
    }
    const int gap = drawn.empty() ? 0 : StringWidth(full_separator);
    // The gap counts towards the limit: with 20 cells used and a gap of 4, a column of 10 needs a
    // width of at least 34.
    if (width > 0 && used + gap + c.width > width) {
      cut = true;
      break;
    }
    used += gap + c.width;
    drawn.push_back(std::move(c));
  }
  std::size_t height = 0;
  for (const auto& c : drawn) height = std::max(height, c.lines.size());
  std::string out;
  for (std::size_t row = 0; row < height; ++row) {
    if (row > 0) out += "\n";
    std::string line;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      if (i > 0) line += styles.separator.Render(full_separator);
      const std::string cell = row < drawn[i].lines.size() ? drawn[i].lines[row] : "";
      // Short columns are padded to keep later ones aligned; the last is left unpadded to avoid
      // trailing blanks.
      line += i + 1 < drawn.size() ? PadRight(cell, drawn[i].width) : cell;
    }
    // Only the top row carries the mark, and padding to the used width puts it right of the
    // columns drawn.
    if (cut && row == 0 && width > 0 && used + 1 + StringWidth(ellipsis) <= width)
      line = PadRight(line, used) + " " + styles.ellipsis.Render(ellipsis);
    out += line;
  }
  return out;
}

}  // namespace melko::term
