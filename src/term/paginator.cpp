/*
 * Keeps the current page within a page count of at least one; the entry count is not stored, so it
 * must be passed again for slicing and after the list changes.
 */
#include "term/paginator.hpp"

#include <algorithm>

#include "term/width.hpp"

namespace melko::term {

void Paginator::SetPerPage(int per_page, int items) {
  per_page_ = std::max(1, per_page);
  // per_page_ must be set first, since SetItems divides by it.
  SetItems(items);
}

void Paginator::SetItems(int items) {
  items = std::max(0, items);
  // Rounds up: 11 entries at 5 per page give (11 + 4) / 5 = 3 pages.
  total_pages_ = std::max(1, (items + per_page_ - 1) / per_page_);
  page_ = std::clamp(page_, 0, total_pages_ - 1);
}

void Paginator::SetPage(int page) { page_ = std::clamp(page, 0, total_pages_ - 1); }

void Paginator::PrevPage() {
  if (page_ > 0) --page_;
}

void Paginator::NextPage() {
  if (page_ < total_pages_ - 1) ++page_;
}

int Paginator::ItemsOnPage(int items) const {
  const auto [first, last] = SliceBounds(items);
  return last - first;
}

std::pair<int, int> Paginator::SliceBounds(int items) const {
  // Capped at the entry count, so a page past the end of a shrunken list gives an empty range, not
  // a negative one.
  const int first = std::min(page_ * per_page_, std::max(0, items));
  const int last = std::min(first + per_page_, std::max(0, items));
  return {first, last};
}

std::string Paginator::View(int width) const {
  const int dots_width = total_pages_ * std::max(StringWidth(active_dot), StringWidth(inactive_dot));
  if (kind == PaginatorKind::kArabic || (width > 0 && dots_width > width))
    return inactive_style.Render(std::to_string(page_ + 1) + "/" + std::to_string(total_pages_));
  std::string out;
  if (page_ > 0) out += inactive_style.Render(Repeat(inactive_dot, page_));
  out += active_style.Render(active_dot);
  if (page_ < total_pages_ - 1) out += inactive_style.Render(Repeat(inactive_dot, total_pages_ - 1 - page_));
  return out;
}

}  // namespace melko::term
