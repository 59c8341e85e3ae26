// Paging records: offset based (most lists) and cursor based (followed artists).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/json_writer.hpp"
#include "spotify/records/json_encode.hpp"
#include "spotify/records/json_reader.hpp"

namespace melko::spotify {

// One page of an offset-paged list. `next` and `previous` are null at the ends. Where the
// service may put null entries into `items` (playlist lists), T is std::optional<...>, so
// that such entries still count towards a full page.
template <class T>
struct Paging {
  static constexpr std::string_view kJsonName = "paging";
  std::string href;
  std::vector<T> items;
  std::int64_t limit = 0;
  std::optional<std::string> next;
  std::int64_t offset = 0;
  std::optional<std::string> previous;
  std::int64_t total = 0;
};

// The position markers of a cursor-paged list; `after` is null on the last page.
struct Cursors {
  static constexpr std::string_view kJsonName = "cursors";
  std::optional<std::string> after;
  std::optional<std::string> before;
};

// One page of a cursor-paged list: no offset and no previous page.
template <class T>
struct CursorPaging {
  static constexpr std::string_view kJsonName = "cursor_paging";
  std::string href;
  std::vector<T> items;
  std::int64_t limit = 0;
  std::optional<std::string> next;
  std::optional<Cursors> cursors;
  std::optional<std::int64_t> total;
};

void from_json(const nlohmann::json& j, Cursors& out);

template <class T>
void from_json(const nlohmann::json& j, Paging<T>& out) {
  const json_reader::ObjectReader r(j);
  r("href", out.href);
  r("items", out.items);
  r("limit", out.limit);
  r("next", out.next);
  r("offset", out.offset);
  r("previous", out.previous);
  r("total", out.total);
}

template <class T>
void from_json(const nlohmann::json& j, CursorPaging<T>& out) {
  const json_reader::ObjectReader r(j);
  r("href", out.href);
  r("items", out.items);
  r("limit", out.limit);
  r("next", out.next);
  r("cursors", out.cursors);
  r("total", out.total);
}

// A page in the service's member order (href, items, limit, next, offset, previous, total),
// each element written by `encode`; absent next/previous stay null.
template <class T, class Encode>
OrderedJson EncodePaging(const Paging<T>& page, Encode encode) {
  OrderedJson out = OrderedJson::object();
  out["href"] = page.href;
  OrderedJson items = OrderedJson::array();
  for (const T& item : page.items) items.push_back(encode(item));
  out["items"] = std::move(items);
  out["limit"] = page.limit;
  out["next"] = json_encode::ValueOrNull(page.next);
  out["offset"] = page.offset;
  out["previous"] = json_encode::ValueOrNull(page.previous);
  out["total"] = page.total;
  return out;
}

}  // namespace melko::spotify
