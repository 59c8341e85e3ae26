// Page arithmetic for a list shown a screenful at a time, and the page indicator drawn under it.
#pragma once

#include <string>
#include <utility>

#include "term/style.hpp"

namespace melko::term {

// How the page indicator is drawn.
enum class PaginatorKind {
  kDots,    // one dot per page, the current one filled: "○•○○"
  kArabic,  // "2/4"
};

// Splits `items` entries into pages of `per_page`; pages count from 0.
class Paginator {
 public:
  // The current page, from 0.
  int Page() const { return page_; }
  // Entries per page (at least 1).
  int PerPage() const { return per_page_; }
  // Number of pages (at least 1, also for no entries).
  int TotalPages() const { return total_pages_; }

  // Sets the entries per page and recounts the pages for `items` entries.
  void SetPerPage(int per_page, int items);
  // Recounts the pages for `items` entries; the current page moves back to the last page if it is past it.
  void SetItems(int items);
  // Goes to `page`, kept within 0 .. TotalPages()-1.
  void SetPage(int page);

  // One page back, unless on the first.
  void PrevPage();
  // One page on, unless on the last.
  void NextPage();
  // True on page 0.
  bool OnFirstPage() const { return page_ == 0; }
  // True on the last page.
  bool OnLastPage() const { return page_ == total_pages_ - 1; }

  // Entries shown on the current page when the list holds `items`.
  int ItemsOnPage(int items) const;
  // The entries [first, last) of the current page when the list holds `items`.
  std::pair<int, int> SliceBounds(int items) const;

  // How the indicator is drawn.
  PaginatorKind kind = PaginatorKind::kDots;
  // The current page's dot.
  std::string active_dot = "•";
  // The other pages' dots.
  std::string inactive_dot = "○";
  // Look of the current page's dot.
  Style active_style = Style().Foreground(Color::Hex("#b0b0b0"));
  // Look of the other dots and of the arabic form.
  Style inactive_style = Style().Foreground(Color::Hex("#5c5c5c"));

  // The indicator: dots, or "page/total" when the kind is arabic or the dots would be wider than `width`
  // (0: no limit).
  std::string View(int width = 0) const;

 private:
  int page_ = 0;
  int per_page_ = 1;
  int total_pages_ = 1;
};

}  // namespace melko::term
