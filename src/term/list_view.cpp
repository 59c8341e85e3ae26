// Drawing of the list widget.
#include <algorithm>

#include "term/list.hpp"
#include "term/utf8.hpp"
#include "term/width.hpp"

namespace melko::term {
namespace {

// Left of every entry: the selected one has a bar, the others blanks of the same width.
constexpr int kEntryIndent = 2;
// Left of the title, count, page indicator and help.
const std::string kIndent = "  ";

CellStyle Merge(CellStyle base, const CellStyle& over) {
  if (!over.fg.none()) base.fg = over.fg;
  if (!over.bg.none()) base.bg = over.bg;
  base.bold |= over.bold;
  base.faint |= over.faint;
  base.italic |= over.italic;
  base.underline |= over.underline;
  base.reverse |= over.reverse;
  return base;
}

// `text` cut to `max_width` cells (0: no limit) in `base`, with the characters at `positions` (code points,
// ascending) drawn in `base` merged with `match`.
std::string Highlight(std::string_view text, const std::vector<int>& positions, const Style& base, const Style& match,
                      int max_width) {
  if (positions.empty()) return base.Render(max_width > 0 ? Truncate(text, max_width) : std::string(text));
  const CellStyle plain = base.text_style();
  const CellStyle marked = Merge(plain, match.text_style());
  const ColorProfile profile = DefaultColorProfile();
  const bool cut = max_width > 0 && StringWidth(text) > max_width;
  const int room = cut ? max_width - 1 : max_width;
  std::string out, run;
  bool run_marked = false;
  auto flush = [&]() {
    if (!run.empty()) out += Colorize(run, run_marked ? marked : plain, profile);
    run.clear();
  };
  std::size_t next = 0;
  int used = 0;
  int index = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const DecodedRune r = DecodeRune(text.substr(pos));
    const int w = r.valid ? RuneWidth(r.rune) : 1;
    if (room > 0 && used + w > room) break;
    while (next < positions.size() && positions[next] < index) ++next;
    const bool is_marked = next < positions.size() && positions[next] == index;
    if (is_marked != run_marked) {
      flush();
      run_marked = is_marked;
    }
    run.append(text.substr(pos, r.size));
    used += w;
    pos += r.size;
    ++index;
  }
  flush();
  if (cut) out += base.Render("…");
  return out;
}

int RuneCount(std::string_view text) {
  int count = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    pos += DecodeRune(text.substr(pos)).size;
    ++count;
  }
  return count;
}

// The matched positions that fall into [start, start + length), made relative to `start`.
std::vector<int> Slice(const std::vector<int>& positions, int start, int length) {
  std::vector<int> out;
  for (const int p : positions)
    if (p >= start && p < start + length) out.push_back(p - start);
  return out;
}

}  // namespace

std::string List::TitleLine() const {
  if (filter_state_ == FilterState::kFiltering) {
    TextInput input = filter_input_;
    input.prompt_style = styles.filter_prompt;
    return kIndent + input.View();
  }
  // The title and the message are the program's own and may carry styles; entries are drawn printable.
  std::string line = kIndent + styles.title.Render(title_);
  // A message too long for this line goes on lines of its own under it.
  if (!status_message_.empty() && message_lines_ == 0) line += "  " + styles.status_message.Render(status_message_);
  return line;
}

std::string List::StatusLine() const {
  const int count = VisibleCount();
  if (count == 0 && filter_state_ == FilterState::kUnfiltered) return "";
  std::string text = std::to_string(count) + (count == 1 ? " item" : " items");
  if (filter_state_ != FilterState::kUnfiltered && !filter_input_.Value().empty())
    text = "“" + Printable(filter_input_.Value()) + "” " + text;
  return kIndent + styles.status_bar.Render(text);
}

void List::AppendEntries(std::vector<std::string>& lines) const {
  const int count = VisibleCount();
  if (count == 0) {
    lines.push_back(kIndent + styles.no_items.Render(filter_state_ == FilterState::kUnfiltered ? Printable(empty_text_)
                                                                                               : "Nothing matched."));
    return;
  }
  const auto [first, last] = paginator_.SliceBounds(count);
  const int text_width = width_ > 0 ? std::max(1, width_ - kEntryIndent) : 0;
  static const std::vector<int> kNoPositions;
  for (int i = first; i < last; ++i) {
    const int global = matches_ ? (*matches_)[static_cast<std::size_t>(i)].index : i;
    const Item& item = (*items_)[static_cast<std::size_t>(global)];
    // Text from outside (names, descriptions) is drawn only once made printable.
    const std::string title = Printable(item.Title());
    const std::string desc = Printable(item.Description());
    const bool marked = marker_ && marker_(item);
    // Matched characters are marked where the filter value spells out the title (and then the description).
    std::vector<int> title_marks, desc_marks;
    if (matches_ && !filter_input_.Value().empty()) {
      const std::string value = Printable(FilterValues()[static_cast<std::size_t>(global)]);
      const std::vector<int>& positions = (*matches_)[static_cast<std::size_t>(i)].matched;
      if (value.compare(0, title.size(), title) == 0) {
        const int title_runes = RuneCount(title);
        title_marks = Slice(positions, 0, title_runes);
        if (value.compare(title.size(), desc.size(), desc) == 0)
          desc_marks = Slice(positions, title_runes, RuneCount(desc));
      }
    }
    const bool selected = i == Index();
    if (i > first) lines.emplace_back();
    const Style& title_style = selected ? styles.selected_title : styles.normal_title;
    const std::string lead = selected ? styles.selected_mark.Render("│") + " " : std::string(kEntryIndent, ' ');
    const std::string mark = marked ? title_style.Render("♪ ") : "";
    const int title_width = marked && text_width > 2 ? text_width - 2 : text_width;
    lines.push_back(lead + mark + Highlight(title, title_marks, title_style, styles.match, title_width));
    lines.push_back(lead + Highlight(desc, desc_marks, selected ? styles.selected_desc : styles.normal_desc,
                                     styles.match, text_width));
  }
}

std::string List::View() const {
  std::vector<std::string> lines;
  lines.push_back(TitleLine());
  if (filter_state_ != FilterState::kFiltering)
    for (const std::string& l : MessageLines()) lines.push_back(kIndent + styles.status_message.Render(l));
  lines.emplace_back();
  lines.push_back(StatusLine());
  lines.emplace_back();

  const std::size_t entries_start = lines.size();
  AppendEntries(lines);
  const std::size_t entries_lines = static_cast<std::size_t>(paginator_.PerPage() * 3 - 1);
  if (height_ > 0)
    while (lines.size() < entries_start + entries_lines) lines.emplace_back();

  const int inner = width_ > 0 ? width_ - static_cast<int>(kIndent.size()) : 0;
  lines.push_back(paginator_.TotalPages() > 1 ? kIndent + paginator_.View(inner) : "");

  std::vector<std::string> help_lines;
  if (full_help_) {
    std::vector<std::string> all = FullHelpLines();
    const int room = height_ > 0 ? FullHelpRoom() : static_cast<int>(all.size());
    if (static_cast<int>(all.size()) > room) {
      // Taller than its room: a window of it, the last line saying how to see the rest.
      const int shown = std::max(1, room - 1);
      const int from = std::clamp(help_scroll_, 0, static_cast<int>(all.size()) - shown);
      for (int i = from; i < from + shown; ++i) help_lines.push_back(kIndent + all[static_cast<std::size_t>(i)]);
      const bool more = from + shown < static_cast<int>(all.size());
      help_lines.push_back(
          kIndent + help.styles.ellipsis.Render(more ? "↓ more: " + keys.cursor_down.help_key + " scrolls the help"
                                                     : "↑ " + keys.cursor_up.help_key + " scrolls back"));
    } else {
      for (auto& l : all) help_lines.push_back(kIndent + l);
    }
  } else {
    help_lines.push_back(kIndent + help.ShortHelpView(ShortHelp(), inner));
  }
  // The help sits at the bottom; what room is left goes between it and the page indicator.
  if (height_ > 0)
    while (lines.size() + 1 + help_lines.size() < static_cast<std::size_t>(height_)) lines.emplace_back();
  lines.emplace_back();
  for (auto& l : help_lines) lines.push_back(std::move(l));
  if (height_ > 0 && lines.size() > static_cast<std::size_t>(height_)) lines.resize(static_cast<std::size_t>(height_));

  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "\n";
    out += width_ > 0 ? PadRight(Truncate(lines[i], width_), width_) : lines[i];
  }
  return out;
}

}  // namespace melko::term
