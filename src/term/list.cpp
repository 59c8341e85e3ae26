#include "term/list.hpp"

#include <algorithm>

namespace melko::term {

List::List() : List({}, 0, 0) {}

List::List(std::vector<Item> items, int width, int height) : width_(width), height_(height) {
  filter_input_.prompt = "Filter: ";
  SetItems(std::move(items));
}

void List::SetItems(std::vector<Item> items) {
  const int index = Index();
  auto values = std::make_shared<std::vector<std::string>>();
  values->reserve(items.size());
  for (const Item& item : items) values->push_back(item.FilterValue());
  items_ = std::make_shared<const std::vector<Item>>(std::move(items));
  filter_values_ = std::move(values);
  Refilter();
  UpdatePagination();
  Select(index);
}

void List::Refilter() {
  if (filter_state_ == FilterState::kUnfiltered) {
    matches_.reset();
    return;
  }
  matches_ = FuzzyFind(filter_input_.Value(), *filter_values_);
}

std::vector<Item> List::VisibleItems() const {
  if (!matches_) return *items_;
  std::vector<Item> out;
  out.reserve(matches_->size());
  for (const FuzzyMatch& m : *matches_) out.push_back((*items_)[static_cast<std::size_t>(m.index)]);
  return out;
}

int List::VisibleCount() const { return static_cast<int>(matches_ ? matches_->size() : items_->size()); }

int List::Index() const { return paginator_.Page() * paginator_.PerPage() + cursor_; }

int List::GlobalIndex() const {
  const int index = Index();
  if (index < 0 || index >= VisibleCount()) return -1;
  return matches_ ? (*matches_)[static_cast<std::size_t>(index)].index : index;
}

const Item* List::SelectedItem() const {
  const int global = GlobalIndex();
  return global < 0 ? nullptr : &(*items_)[static_cast<std::size_t>(global)];
}

void List::Select(int index) {
  const int count = VisibleCount();
  if (count == 0) {
    paginator_.SetPage(0);
    cursor_ = 0;
    return;
  }
  index = std::clamp(index, 0, count - 1);
  paginator_.SetPage(index / paginator_.PerPage());
  cursor_ = index % paginator_.PerPage();
}

void List::CursorUp() {
  if (cursor_ > 0) {
    --cursor_;
  } else if (!paginator_.OnFirstPage()) {
    paginator_.PrevPage();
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
  cursor_ = std::clamp(cursor_, 0, std::max(0, paginator_.ItemsOnPage(VisibleCount()) - 1));
}

void List::GoToStart() {
  paginator_.SetPage(0);
  cursor_ = 0;
}

void List::GoToEnd() { Select(VisibleCount() - 1); }

void List::SetSize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  UpdatePagination();
}

int List::HelpHeight() const {
  if (!full_help_) return 1;
  std::size_t rows = 1;
  for (const auto& column : FullHelp()) rows = std::max(rows, column.size());
  return static_cast<int>(rows);
}

void List::UpdatePagination() {
  const int index = Index();
  // Title line and entry count, each with a blank line under it; the page indicator; a blank line and the help.
  const int fixed = 2 + 2 + 1 + 1 + HelpHeight();
  const int room = height_ - fixed;
  // Each entry takes two lines, with one blank line between entries.
  const int per_page = std::max(1, (room + 1) / 3);
  paginator_.SetPerPage(per_page, VisibleCount());
  Select(index);
}

void List::ResetFilter() {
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
  if (keys.force_quit.Matches(*key)) return Quit();
  if (filter_state_ == FilterState::kFiltering) return HandleFiltering(*key);
  return HandleBrowsing(*key);
}

Cmd List::HandleBrowsing(const KeyMsg& key) {
  if (filter_state_ == FilterState::kFilterApplied && keys.clear_filter.Matches(key)) {
    ResetFilter();
    return Cmd();
  }
  if (keys.quit.Matches(key)) return Quit();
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
    if (filter_input_.Value().empty()) {
      ResetFilter();
    } else {
      filter_state_ = FilterState::kFilterApplied;
      filter_input_.Blur();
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
    if (filter_input_.Value() != before) {
      Refilter();
      UpdatePagination();
      Select(0);
    }
  }
  return Cmd();
}

}  // namespace melko::term
