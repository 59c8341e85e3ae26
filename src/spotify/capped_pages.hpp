// Lists whose service-side page size is smaller than the page melko asks for: the same
// entries are fetched in several smaller requests, run together, and joined again.
#pragma once

#include <algorithm>
#include <atomic>
#include <future>
#include <vector>

#include "base/error.hpp"
#include "spotify/records/paging.hpp"

namespace melko::spotify {

// Today's applications get at most this many search results or artist albums per request.
inline constexpr int kSmallPageLimit = 10;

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
// the size, `cap` learns the smaller size for the rest of the process and the entries come in
// parts of that size, requested at the same time, joined in order by `join(into, part)`.
template <class Page, class Fetch, class Join>
Result<Page> FetchCapped(std::atomic<int>& cap, int limit, int offset, Fetch fetch, Join join) {
  int size = cap.load();
  if (size == 0 || size >= limit) {
    auto whole = fetch(limit, offset);
    if (whole.ok() || !IsInvalidLimit(whole.error())) return whole;
    size = kSmallPageLimit;
    cap.store(size);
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
