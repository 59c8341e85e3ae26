/*
 * Reads the user's saved and followed items page by page, and saves or removes items by URI.
 * PageQuery turns optional paging values into query parameters for the page reads, here and in the
 * catalogue. Followed artists arrive wrapped in an outer record, so both of their functions unwrap
 * it and treat a missing page as an error. Saving and removing carry their URIs in the query, with
 * no body.
 */
#include "spotify/library.hpp"

#include "spotify/call.hpp"

namespace melko::spotify {
namespace {

std::string JoinUris(const std::vector<std::string>& uris) {
  std::string out;
  for (const auto& u : uris) out += (out.empty() ? "" : ",") + u;
  return out;
}

}  // namespace

// Paging values follow the parameters already in `query`. Presence is tested, not value: an offset
// of 0 is sent, an absent one is not.
Query PageQuery(const PageRequest& page, Query query) {
  if (page.limit) query.emplace_back("limit", std::to_string(*page.limit));
  if (page.offset) query.emplace_back("offset", std::to_string(*page.offset));
  return query;
}

Result<Paging<SavedTrack>> SavedTracks(const Client& client, const gctx::Context& ctx, const PageRequest& page) {
  return CallAs<Paging<SavedTrack>>(client, ctx, "GET", "me/tracks", PageQuery(page));
}

Result<Paging<SavedAlbum>> SavedAlbums(const Client& client, const gctx::Context& ctx, const PageRequest& page) {
  return CallAs<Paging<SavedAlbum>>(client, ctx, "GET", "me/albums", PageQuery(page));
}

Result<CursorPaging<Artist>> FollowedArtistsPage(const Client& client, const gctx::Context& ctx,
                                                 const PageRequest& page) {
  auto followed = CallAs<FollowedArtists>(client, ctx, "GET", "me/following", PageQuery(page, {{"type", "artist"}}));
  if (!followed) return followed.error();
  // `artists` can be absent even when decoding succeeded, so it is checked before it is
  // dereferenced and moved out.
  if (!followed->artists) return Error("spotify: GET me/following: the answer has no artists");
  return std::move(*followed->artists);
}

// Walks the list by cursor instead of offset; unlike in FollowedArtistsPage, the limit is always
// sent.
Result<CursorPaging<Artist>> FollowedArtistsAfter(const Client& client, const gctx::Context& ctx, int limit,
                                                  const std::optional<std::string>& after) {
  Query query = {{"type", "artist"}, {"limit", std::to_string(limit)}};
  if (after) query.emplace_back("after", *after);
  auto followed = CallAs<FollowedArtists>(client, ctx, "GET", "me/following", query);
  if (!followed) return followed.error();
  if (!followed->artists) return Error("spotify: GET me/following: the answer has no artists");
  return std::move(*followed->artists);
}

// The URIs travel as one comma-separated parameter; an empty list still sends the request, with an
// empty value.
Status SaveToLibrary(const Client& client, const gctx::Context& ctx, const std::vector<std::string>& uris) {
  return CallForEffect(client, ctx, "PUT", "me/library", {{"uris", JoinUris(uris)}});
}

Status RemoveFromLibrary(const Client& client, const gctx::Context& ctx, const std::vector<std::string>& uris) {
  return CallForEffect(client, ctx, "DELETE", "me/library", {{"uris", JoinUris(uris)}});
}

}  // namespace melko::spotify
