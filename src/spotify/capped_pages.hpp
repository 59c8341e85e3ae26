// Lists whose service-side page size is smaller than the page melko asks for: the same
// entries are fetched in several smaller requests, run together, and joined again.
#pragma once

#include <algorithm>
#include <future>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "spotify/records/paging.hpp"
#include "spotify/service_facts.hpp"

namespace melko::spotify {

// Today's applications get at most this many search results or artist albums per request.
inline constexpr int kSmallPageLimit = 10;

// The names under which the page sizes the service accepts are remembered.
inline constexpr std::string_view kSearchPageLimit = "search_page_limit";
inline constexpr std::string_view kArtistAlbumsPageLimit = "artist_albums_page_limit";

// The service's answer to a page size it does not accept.
inline bool IsInvalidLimit(const Error& e) {
  return e.http_status() == 400 && e.message().find("Invalid limit") != std::string::npos;
}

// Appends `part`'s entries to `into`; the joined page reports the whole request.
template <class T>
void AppendPage(Paging<T>& into, Paging<T>&& part) {
  into.items.insert(into.items.end(), std::make_move_iterator(part.items.begin()),
                    std::make_move_iterator(part.items.end()));
  into.next = std::move(part.next);
  into.total = std::max(into.total, part.total);
}

// Fetches `limit` entries from `offset` with `fetch(limit, offset)`. When the service refuses
// the size, `facts` learns the smaller size under `fact` for a day (for later processes too)
// and the entries come in parts of that size, requested at the same time, joined in order by
// `join(into, part)`.
template <class Page, class Fetch, class Join>
Result<Page> FetchCapped(ServiceFacts& facts, std::string_view fact, int limit, int offset, Fetch fetch, Join join) {
  const auto known = facts.Recall(fact);
  // The service has never cut a page below today's small limit: a smaller size learnt (or
  // planted in the file) would only multiply the requests.
  int size = known && *known >= kSmallPageLimit && *known < limit ? static_cast<int>(*known) : 0;
  if (size == 0) {
    auto whole = fetch(limit, offset);
    if (whole.ok() || !IsInvalidLimit(whole.error())) return whole;
    size = kSmallPageLimit;
    facts.Learn(fact, size);
  }
  std::vector<std::future<Result<Page>>> parts;
  for (int done = 0; done < limit; done += size) {
    parts.push_back(std::async(std::launch::async, fetch, std::min(size, limit - done), offset + done));
  }
  std::optional<Page> joined;
  std::optional<Error> failure;
  for (auto& part : parts) {
    auto page = part.get();
    if (!page) {
      if (!failure) failure = page.error();
      continue;
    }
    if (!joined) {
      joined = std::move(*page);
    } else {
      join(*joined, std::move(*page));
    }
  }
  if (failure) return *failure;
  return std::move(*joined);
}

}  // namespace melko::spotify
