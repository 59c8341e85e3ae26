// Paging: long lists fetch their next 50 entries in the background as the rows shown near their end.
// A list wanted whole (G, a sort) of pages that do not depend on the one before asks for a few at once,
// and takes its rows into the list in batches that double, so that neither the answers' round trips
// nor copying the list for every page add up over thousands of entries.
#include <malloc.h>

#include <algorithm>
#include <climits>

#include "tui/model.hpp"

namespace melko::tui {
namespace {

// Pages asked for at once while a whole list is fetched.
constexpr int kPagesAtOnce = 4;

// The lists whose pages are asked for by number alone (not by a cursor or a step of their own).
bool PagedByNumber(Mode mode) {
  return mode == Mode::kPlaylist || mode == Mode::kSearchPlaylist || mode == Mode::kTracks || mode == Mode::kAlbums;
}

}  // namespace

void MainModel::MaybeLoadMore(bool moved) {
  if (!ScreenOf(mode).pages || !listing.more || opening.mode) return;
  // A sorted list needs all its rows: the rest is fetched whatever the view shows.
  if (sorting.Active() && !listing.seek_row) listing.seek_row = -1;
  // A page that failed is asked for again when the user moves on, not with every tick.
  if (listing.failed && !moved) return;
  const int shown_end = list.Index() + list.PerPage();
  if (!listing.seek_row && shown_end < list.VisibleCount()) return;
  const bool whole = listing.seek_row && PagedByNumber(mode) && listing.total;
  if (!whole) {
    // Pages are taken in order and only appended once they came, so the next page always starts right
    // after the rows there are: a row's place in the list is its place at the service.
    if (listing.in_flight == 0) AskPage(PageAt{listing.paged / kPageSize + 1, listing.after, listing.paged});
    return;
  }
  listing.asked = std::max(listing.asked, listing.paged);
  while (listing.in_flight < kPagesAtOnce && listing.asked < *listing.total) {
    // A page that came early already (before one in front of it failed) is not asked for again.
    if (!listing.early.contains(listing.asked))
      AskPage(PageAt{listing.asked / kPageSize + 1, std::nullopt, listing.asked});
    listing.asked += kPageSize;
  }
}

void MainModel::AskPage(const PageAt& at) {
  listing.failed = false;
  ++listing.in_flight;
  listing.loading = true;
  std::shared_ptr<Runtime> rt = runtime;
  runtime->Spawn([rt, &ops = *commands, fetch = ScreenOf(mode).fetch, with = opened, at, serial = listing.serial] {
    rt->Post(PageLoaded{serial, at.offset, fetch(rt->TaskContext(), ops, with, at)});
  });
}

void MainModel::TakeLoaded(const PageLoaded& loaded) {
  listing.in_flight = std::max(0, listing.in_flight - 1);
  listing.loading = listing.in_flight > 0;
  if (!loaded.page) {
    listing.failed = true;
    // Asked again from the first entry missing once the user moves on.
    listing.asked = listing.paged;
    Fail("load more", loaded.page.error());
    return;
  }
  if (loaded.offset != listing.paged) {
    // Ahead of a page still on its way: kept for its turn. One behind (asked twice) is dropped.
    if (loaded.offset > listing.paged && listing.more) listing.early.emplace(loaded.offset, *loaded.page);
    return;
  }
  TakePage(*loaded.page);
  for (auto it = listing.early.find(listing.paged); it != listing.early.end() && listing.more;
       it = listing.early.find(listing.paged)) {
    Page next = std::move(it->second);
    listing.early.erase(it);
    TakePage(std::move(next));
  }
  if (!listing.more) listing.early.clear();
}

void MainModel::FlushBatch() {
  if (listing.batch.empty()) return;
  list.AppendItems(std::move(listing.batch));
  listing.batch.clear();
}

void MainModel::TakePage(Page page) {
  const int added = page.paged.value_or(static_cast<int>(page.rows.size()));
  listing.paged += added;
  listing.more = page.more && added > 0;
  listing.after = page.after;
  if (page.total) listing.total = page.total;
  // A search list's further entries are kept with the search, for when the list is opened again.
  if (page.searchResults) opened.searchResults = page.searchResults;
  // While the whole list is fetched, the rows go into the list once they are as many again as it holds
  // (or at the end): the list is copied a few times instead of once per page.
  const bool whole = listing.seek_row && *listing.seek_row < 0 && listing.more;
  if (sorting.Active()) {
    // Sorted: the new rows join the service's order, and the list is ordered again (while the rest
    // comes, once the rows have doubled).
    listing.arrival.insert(listing.arrival.end(), std::make_move_iterator(page.rows.begin()),
                           std::make_move_iterator(page.rows.end()));
    if (whole && listing.arrival.size() < 2 * list.Items().size()) return;
    ApplySort();
    if (!listing.more) listing.seek_row.reset();
    malloc_trim(0);
    return;
  }
  listing.batch.insert(listing.batch.end(), std::make_move_iterator(page.rows.begin()),
                       std::make_move_iterator(page.rows.end()));
  if (whole && listing.batch.size() < std::max<std::size_t>(list.Items().size(), kPageSize)) return;
  FlushBatch();
  // Each page was read on a task thread of its own: what the answer's text and JSON took is handed back
  // to the system instead of staying with the process.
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
