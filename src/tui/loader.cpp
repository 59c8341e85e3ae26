// Paging: long lists fetch their next 50 entries in the background as the rows shown near their end.
#include <malloc.h>

#include <climits>

#include "tui/model.hpp"

namespace melko::tui {

void MainModel::MaybeLoadMore(bool moved) {
  if (!ScreenOf(mode).pages || !listing.more || listing.loading || opening.mode) return;
  // A sorted list needs all its rows: the rest is fetched whatever the view shows.
  if (sorting.Active() && !listing.seek_row) listing.seek_row = -1;
  // A page that failed is asked for again when the user moves on, not with every tick.
  if (listing.failed && !moved) return;
  const int shown_end = list.Index() + list.PerPage();
  if (!listing.seek_row && shown_end < list.VisibleCount()) return;
  listing.failed = false;
  listing.loading = true;
  // Pages are taken in order and only appended once they came, so the next page always starts right
  // after the rows there are: a row's place in the list is its place at the service.
  const PageAt at{listing.paged / kPageSize + 1, listing.after, listing.paged};
  std::shared_ptr<Runtime> rt = runtime;
  runtime->Spawn([rt, &ops = *commands, fetch = ScreenOf(mode).fetch, with = opened, at, serial = listing.serial] {
    rt->Post(PageLoaded{serial, fetch(rt->TaskContext(), ops, with, at)});
  });
}

void MainModel::TakePage(Page page) {
  if (sorting.Active()) {
    // Sorted: the new rows join the service's order, and the whole list is ordered again.
    const int added = page.paged.value_or(static_cast<int>(page.rows.size()));
    listing.arrival.insert(listing.arrival.end(), std::make_move_iterator(page.rows.begin()),
                           std::make_move_iterator(page.rows.end()));
    listing.paged += added;
    listing.more = page.more && added > 0;
    listing.after = page.after;
    if (page.total) listing.total = page.total;
    if (page.searchResults) opened.searchResults = page.searchResults;
    ApplySort();
    if (!listing.more) listing.seek_row.reset();
    malloc_trim(0);
    return;
  }
  const int added = page.paged.value_or(static_cast<int>(page.rows.size()));
  list.AppendItems(std::move(page.rows));
  listing.paged += added;
  listing.more = page.more && added > 0;
  listing.after = page.after;
  if (page.total) listing.total = page.total;
  // A search list's further entries are kept with the search, for when the list is opened again.
  if (page.searchResults) opened.searchResults = page.searchResults;
  // Each page was read on a task thread of its own, in an allocator arena of its own: what the answer's
  // text and JSON took is handed back to the system instead of staying with the process.
  malloc_trim(0);
  if (listing.seek_row) {
    const int want = *listing.seek_row < 0 ? INT_MAX : *listing.seek_row;
    if (want < list.VisibleCount() || !listing.more) {
      list.Select(want == INT_MAX ? list.VisibleCount() - 1 : want);
      listing.seek_row.reset();
    }
  }
}

}  // namespace melko::tui
