/*
 * Keeps the entries, filter, selection and help state of a list widget and changes them in answer
 * to keys. Update passes a key to HandleFiltering or HandleBrowsing by filter state, and these
 * call the cursor, page, filter and help methods. An unset matches_ means that all entries are
 * shown; otherwise its indexes point into items_. The selection is a page in paginator_ plus a row
 * in cursor_, so it has a meaning only together with the current page size. After a change to
 * entries or filter, the matches must be settled before UpdatePagination, which reads their count.
 */
#include "term/list.hpp"

#include <algorithm>

#include "term/width.hpp"

namespace melko::term {

List::List() : List({}, 0, 0) {}

// items_ is null until SetItems runs, so nothing that reads the entries may come before it. The
// size is set first because SetItems works out the pages from it.
List::List(std::vector<Item> items, int width, int height) : width_(width), height_(height) {
  filter_input_.prompt = "Filter: ";
  SetItems(std::move(items));
}

void List::SetItems(std::vector<Item> items) {
  // Read first, since it depends on the page size and page that the steps below may change.
  const int index = Index();
  items_ = std::make_shared<const std::vector<Item>>(std::move(items));
  // The filter's texts are made when a filter needs them: a long list that is only scrolled never
  // holds a second copy of its names.
  filter_values_.reset();
  Refilter();
  UpdatePagination();
  Select(index);
}

void List::AppendItems(std::vector<Item> more) {
  if (more.empty()) return;
  const int index = Index();
  // The current vector may be shared with copies of the list, so a new one is built and swapped
  // in; old entries are copied, new ones moved.
  auto items = std::make_shared<std::vector<Item>>();
  items->reserve(items_->size() + more.size());
  items->insert(items->end(), items_->begin(), items_->end());
  items->insert(items->end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  items_ = std::move(items);
  filter_values_.reset();
  Refilter();
  UpdatePagination();
  Select(index);
}

const std::vector<std::string>& List::FilterValues() const {
  // The size check cannot notice a replacement of equal length, so code that replaces items_ also
  // has to reset this cache.
  if (!filter_values_ || filter_values_->size() != items_->size()) {
    auto values = std::make_shared<std::vector<std::string>>();
    values->reserve(items_->size());
    for (const Item& item : *items_) values->push_back(item.FilterValue());
    filter_values_ = std::move(values);
  }
  return *filter_values_;
}

// Changes the number of shown entries without touching pages or cursor; callers follow it with
// UpdatePagination.
void List::Refilter() {
  if (filter_state_ == FilterState::kUnfiltered) {
    matches_.reset();
    return;
  }
  matches_ = FuzzyFind(filter_input_.Value(), FilterValues());
}

std::vector<Item> List::VisibleItems() const {
  if (!matches_) return *items_;
  std::vector<Item> out;
  out.reserve(matches_->size());
  for (const FuzzyMatch& m : *matches_) out.push_back((*items_)[static_cast<std::size_t>(m.index)]);
  return out;
}

int List::VisibleCount() const { return static_cast<int>(matches_ ? matches_->size() : items_->size()); }

// With 5 entries per page, page 2 and row 3 give 2 * 5 + 3 = 13.
int List::Index() const { return paginator_.Page() * paginator_.PerPage() + cursor_; }

// Maps a shown position to one in items_: if the matches have indexes 4 and 9, shown position 1
// gives 9. An empty list has Index() 0, which the range check turns into -1.
int List::GlobalIndex() const {
  const int index = Index();
  if (index < 0 || index >= VisibleCount()) return -1;
  return matches_ ? (*matches_)[static_cast<std::size_t>(index)].index : index;
}

// The pointer leads into the current entry vector, so it must not be kept across SetItems or
// AppendItems.
const Item* List::SelectedItem() const {
  const int global = GlobalIndex();
  return global < 0 ? nullptr : &(*items_)[static_cast<std::size_t>(global)];
}

void List::Select(int index) {
  const int count = VisibleCount();
  // Handled apart because clamp needs its upper bound, count - 1, to be no less than 0.
  if (count == 0) {
    paginator_.SetPage(0);
    cursor_ = 0;
    return;
  }
  index = std::clamp(index, 0, count - 1);
  // The reverse of Index(): 13 with 5 per page is page 2, row 3. The division relies on
  // UpdatePagination asking for at least one entry per page.
  paginator_.SetPage(index / paginator_.PerPage());
  cursor_ = index % paginator_.PerPage();
}

void List::CursorUp() {
  if (cursor_ > 0) {
    --cursor_;
  } else if (!paginator_.OnFirstPage()) {
    paginator_.PrevPage();
    // Counted after the page has changed, so that the row is the last one of the page now shown.
    cursor_ = std::max(0, paginator_.ItemsOnPage(VisibleCount()) - 1);
  }
}

void List::CursorDown() {
  const int on_page = paginator_.ItemsOnPage(VisibleCount());
  if (cursor_ < on_page - 1) {
    ++cursor_;
  } else if (!paginator_.OnLastPage()) {
    paginator_.NextPage();
    cursor_ = 0;
  }
}

void List::PrevPage() {
  paginator_.PrevPage();
  cursor_ = std::clamp(cursor_, 0, std::max(0, paginator_.ItemsOnPage(VisibleCount()) - 1));
}

void List::NextPage() {
  paginator_.NextPage();
  // The last page may be short: coming from row 4 to a page of 2 entries puts the cursor on row 1.
  // The inner max keeps the bounds valid for an empty page.
  cursor_ = std::clamp(cursor_, 0, std::max(0, paginator_.ItemsOnPage(VisibleCount()) - 1));
}

void List::GoToStart() {
  paginator_.SetPage(0);
  cursor_ = 0;
}

// An empty list passes -1, which Select handles before clamping.
void List::GoToEnd() { Select(VisibleCount() - 1); }

void List::SetSize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // The width matters here too: it decides how many lines an open full help takes from the
  // entries.
  UpdatePagination();
}

int List::HelpHeight() const {
  if (!full_help_) return 1;
  const int lines = std::max<int>(1, static_cast<int>(FullHelpLines().size()));
  return height_ > 0 ? std::min(lines, FullHelpRoom()) : lines;
}

// With height 24 and no message lines this is 24 - 8 = 16. UpdatePagination then has 2 lines left
// for entries, just enough for one.
int List::FullHelpRoom() const {
  // Title and count with their blank lines, the message, the page indicator, a blank line, one entry.
  return std::max(1, height_ - (2 + 2 + message_lines_ + 1 + 1 + 2));
}

std::vector<std::string> List::FullHelpLines() const {
  // Two columns go to the indent; 0 stands for a list without a width, which skips the fitting
  // below.
  const int inner = width_ > 0 ? width_ - 2 : 0;
  std::vector<std::vector<KeyBinding>> columns = FullHelp();
  std::vector<KeyBinding> all;
  for (const auto& c : columns) all.insert(all.end(), c.begin(), c.end());
  auto lines_of = [](const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
      const std::size_t end = text.find('\n', start);
      out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) return out;
      start = end + 1;
    }
  };
  std::string text = help.FullHelpView(columns, 0);
  // Too wide for the columns as they are: the entries in fewer, longer columns, down to one.
  if (inner > 0 && BlockWidth(text) > inner && !all.empty()) {
    for (std::size_t count = std::min<std::size_t>(columns.size(), 4); count >= 1; --count) {
      // Rounded up, so there are never more than `count` columns: 14 entries in 4 columns give 4
      // per column, split 4, 4, 4, 2.
      const std::size_t per = (all.size() + count - 1) / count;
      std::vector<std::vector<KeyBinding>> fewer;
      for (std::size_t i = 0; i < all.size(); i += per)
        fewer.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(i),
                           all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), i + per)));
      text = help.FullHelpView(fewer, 0);
      // A single column is kept even if it is still too wide.
      if (BlockWidth(text) <= inner || count == 1) break;
    }
  }
  return lines_of(text);
}

void List::SetStatusMessage(std::string message) {
  status_message_ = std::move(message);
  const int lines = static_cast<int>(MessageLines().size());
  // Message lines are taken from the entries' room, so a changed count means new pages.
  if (lines != message_lines_) {
    message_lines_ = lines;
    UpdatePagination();
  }
}

// Empty when there is no message, no width, or room beside the title. That sum is indent, title,
// its padding, gap and message: a title of 4 cells in a width of 40 leaves 30 for the message.
std::vector<std::string> List::MessageLines() const {
  std::vector<std::string> out;
  if (status_message_.empty() || width_ <= 0) return out;
  const int inner = std::max(8, width_ - 2);
  // Beside the title when it fits there.
  if (2 + StringWidth(title_) + 2 + 2 + StringWidth(status_message_) <= width_) return out;
  // Else word by word onto lines of their own.
  std::string line;
  std::size_t start = 0;
  while (start < status_message_.size()) {
    std::size_t end = status_message_.find(' ', start);
    if (end == std::string::npos) end = status_message_.size();
    std::string word = status_message_.substr(start, end - start);
    start = end + 1;
    while (StringWidth(word) > inner) {  // a word longer than a line is cut into pieces
      // The words gathered so far go out first, to keep the text in order.
      if (!line.empty()) {
        out.push_back(line);
        line.clear();
      }
      std::string piece = Truncate(word, inner, "");
      out.push_back(piece);
      // Drops as many bytes as the piece has, so the piece must be an unchanged prefix of the
      // word. What remains can share its line with the next words.
      word = word.substr(piece.size());
    }
    if (line.empty()) {
      line = word;
    } else if (StringWidth(line) + 1 + StringWidth(word) <= inner) {
      line += " " + word;
    } else {
      out.push_back(line);
      line = word;
    }
  }
  if (!line.empty()) out.push_back(line);
  // At most three lines; the rest is cut.
  if (out.size() > 3) {
    out.resize(3);
    // The added mark can push the line past the width, hence the second cut.
    out.back() = Truncate(out.back() + " …", inner);
  }
  return out;
}

void List::UpdatePagination() {
  // Taken under the old page size and selected again under the new one: index 13 moves from page
  // 2, row 3 at 5 per page to page 1, row 6 at 7 per page.
  const int index = Index();
  // Title line and entry count, each with a blank line under it; the page indicator; a blank line and the help.
  const int fixed = 2 + 2 + message_lines_ + 1 + 1 + HelpHeight();
  // At height 24 with the short help and no message, 24 - 7 leaves 17 lines and (17 + 1) / 3 = 6
  // entries: 12 lines of text and 5 blanks. The added 1 stands for the blank line the last entry
  // does not need.
  const int room = height_ - fixed;
  // Each entry takes two lines, with one blank line between entries.
  const int per_page = std::max(1, (room + 1) / 3);
  paginator_.SetPerPage(per_page, VisibleCount());
  Select(index);
}

void List::ResetFilter() {
  // Set before UpdatePagination, because the help's entries, and so its height, depend on the
  // filter state.
  filter_state_ = FilterState::kUnfiltered;
  filter_input_.Reset();
  filter_input_.Blur();
  matches_.reset();
  UpdatePagination();
  Select(0);
}

void List::DisableQuitKeybindings() {
  keys.quit.enabled = false;
  keys.force_quit.enabled = false;
}

void List::SetShowFullHelp(bool show) {
  full_help_ = show;
  help_scroll_ = 0;
  UpdatePagination();
}

std::vector<KeyBinding> List::ShortHelp() const {
  std::vector<KeyBinding> out;
  if (filter_state_ == FilterState::kFiltering) {
    out = {keys.accept_while_filtering, keys.cancel_while_filtering};
  } else {
    out = {keys.cursor_up, keys.cursor_down, keys.filter};
    if (filter_state_ == FilterState::kFilterApplied) out.push_back(keys.clear_filter);
    out.push_back(keys.quit);
    if (additional_short_) {
      for (KeyBinding& b : additional_short_()) out.push_back(std::move(b));
    }
    out.push_back(keys.show_full_help);
  }
  // Done last, so that it covers the additional entries as well.
  std::erase_if(out, [](const KeyBinding& b) { return !b.Enabled(); });
  return out;
}

std::vector<std::vector<KeyBinding>> List::FullHelp() const {
  std::vector<std::vector<KeyBinding>> columns;
  if (filter_state_ == FilterState::kFiltering) {
    columns = {{keys.accept_while_filtering, keys.cancel_while_filtering}};
  } else {
    columns.push_back(
        {keys.cursor_up, keys.cursor_down, keys.next_page, keys.prev_page, keys.go_to_start, keys.go_to_end});
    columns.push_back({keys.filter});
    if (filter_state_ == FilterState::kFilterApplied) columns.back().push_back(keys.clear_filter);
    for (const KeyBinding& b : {keys.close_full_help, keys.quit, keys.force_quit}) columns.back().push_back(b);
    if (additional_full_) {
      // Extra entries are split into at most two columns, none shorter than the list's movement column,
      // so that a long table still fits the width.
      std::vector<KeyBinding> extra = additional_full_();
      std::erase_if(extra, [](const KeyBinding& b) { return !b.Enabled(); });
      // The movement column still has its 6 entries here, as disabled ones are removed later, so
      // the step is never 0. 14 extra entries make two columns of 7; 8 make columns of 6 and 2.
      const std::size_t height = std::max(columns.front().size(), (extra.size() + 1) / 2);
      for (std::size_t i = 0; i < extra.size(); i += height) {
        const auto end = extra.begin() + static_cast<std::ptrdiff_t>(std::min(extra.size(), i + height));
        columns.emplace_back(extra.begin() + static_cast<std::ptrdiff_t>(i), end);
      }
    }
  }
  for (auto& column : columns) std::erase_if(column, [](const KeyBinding& b) { return !b.Enabled(); });
  std::erase_if(columns, [](const std::vector<KeyBinding>& c) { return c.empty(); });
  return columns;
}

Cmd List::Update(const Msg& msg) {
  const KeyMsg* key = msg.As<KeyMsg>();
  if (key == nullptr) return Cmd();
  // Tested before the filter state, so that it also works while filter text is being typed.
  if (keys.force_quit.Matches(*key)) return Quit();
  if (filter_state_ == FilterState::kFiltering) return HandleFiltering(*key);
  return HandleBrowsing(*key);
}

Cmd List::HandleBrowsing(const KeyMsg& key) {
  // Must come before the quit test: esc is in both default bindings, so with a filter applied the
  // first esc clears it and the next one quits.
  if (filter_state_ == FilterState::kFilterApplied && keys.clear_filter.Matches(key)) {
    ResetFilter();
    return Cmd();
  }
  if (keys.quit.Matches(key)) return Quit();
  // A full help taller than its room scrolls with the cursor keys.
  const int help_over = full_help_ ? static_cast<int>(FullHelpLines().size()) - FullHelpRoom() : 0;
  if (help_over > 0 && (keys.cursor_up.Matches(key) || keys.cursor_down.Matches(key))) {
    // The limit is one above help_over because View gives one line of the room to its scroll hint.
    // With 20 lines and room for 16, 15 are shown, and the end is reached at offset 5.
    help_scroll_ = std::clamp(help_scroll_ + (keys.cursor_down.Matches(key) ? 1 : -1), 0, help_over + 1);
    return Cmd();
  }
  if (keys.cursor_up.Matches(key)) {
    CursorUp();
  } else if (keys.cursor_down.Matches(key)) {
    CursorDown();
  } else if (keys.prev_page.Matches(key)) {
    PrevPage();
  } else if (keys.next_page.Matches(key)) {
    NextPage();
  } else if (keys.go_to_start.Matches(key)) {
    GoToStart();
  } else if (keys.go_to_end.Matches(key)) {
    GoToEnd();
  } else if (keys.filter.Matches(key)) {
    // Refilter reads this state, so it is set first. Text from an applied filter is kept and can
    // be edited further.
    filter_state_ = FilterState::kFiltering;
    filter_input_.Focus();
    filter_input_.SetCursor(filter_input_.Length());
    Refilter();
    UpdatePagination();
  } else if ((full_help_ ? keys.close_full_help : keys.show_full_help).Matches(key)) {
    SetShowFullHelp(!full_help_);
  }
  return Cmd();
}

Cmd List::HandleFiltering(const KeyMsg& key) {
  if (keys.cancel_while_filtering.Matches(key)) {
    ResetFilter();
  } else if (keys.accept_while_filtering.Matches(key)) {
    // Accepting an empty text counts as cancelling, so an applied filter has text.
    if (filter_input_.Value().empty()) {
      ResetFilter();
    } else {
      filter_state_ = FilterState::kFilterApplied;
      filter_input_.Blur();
      // The matches stay as they are, but the help changes with the state and may take a different
      // number of lines.
      UpdatePagination();
    }
  } else if (key.name == "up") {
    // Only the arrows move the cursor while filtering: letters belong to the filter text.
    CursorUp();
  } else if (key.name == "down") {
    CursorDown();
  } else {
    const std::string before = filter_input_.Value();
    (void)filter_input_.Update(key);
    // Keys that leave the text as it was, such as a move within it, keep the selection; a changed
    // text puts it on the first match.
    if (filter_input_.Value() != before) {
      Refilter();
      UpdatePagination();
      Select(0);
    }
  }
  return Cmd();
}

}  // namespace melko::term
