/*
 * Runs a catalogue search that may take several requests and gives the answer as if it came from
 * one. FetchCapped gets a fetch for one part and a join that adds a part's pages to those gathered
 * so far; afterwards the pages are relabelled.
 */
#include "spotify/search.hpp"

#include "spotify/call.hpp"
#include "spotify/capped_pages.hpp"

namespace melko::spotify {
namespace {

// A kind missing from the part leaves what was gathered as it is; the first page of a kind is
// moved in whole, and later ones are appended.
template <class T>
void JoinKind(std::optional<Paging<T>>& into, std::optional<Paging<T>>&& part) {
  if (!part) return;
  if (!into) {
    into = std::move(part);
  } else {
    AppendPage(*into, std::move(*part));
  }
}

// Overwrites what the parts said, so a search for limit 40 at offset 20 reports 40 and 20 however
// it was split.
template <class T>
void Report(std::optional<Paging<T>>& page, int limit, int offset) {
  if (!page) return;
  page->limit = limit;
  page->offset = offset;
}

}  // namespace

Result<SearchResult> Search(const Client& client, const gctx::Context& ctx, const std::string& query,
                            const std::string& types, int limit, int offset) {
  auto fetch = [&](int part_limit, int part_offset) {
    return CallAs<SearchResult>(client, ctx, "GET", "search",
                                {{"q", query},
                                 {"type", types},
                                 {"limit", std::to_string(part_limit)},
                                 {"offset", std::to_string(part_offset)}});
  };
  auto join = [](SearchResult& into, SearchResult&& part) {
    JoinKind(into.albums, std::move(part.albums));
    JoinKind(into.artists, std::move(part.artists));
    JoinKind(into.playlists, std::move(part.playlists));
    JoinKind(into.tracks, std::move(part.tracks));
  };
  auto result = FetchCapped<SearchResult>(client.facts(), kSearchPageLimit, limit, offset, fetch, join);
  if (result) {
    Report(result->albums, limit, offset);
    Report(result->artists, limit, offset);
    Report(result->playlists, limit, offset);
    Report(result->tracks, limit, offset);
  }
  return result;
}

}  // namespace melko::spotify
