/*
 * Reads albums, tracks and artists from the Web API and turns the JSON answers into records.
 * Single lookups and the album-tracks page go straight through CallAs, with the id escaped before
 * it joins the path. The two batch lookups use Client::Call themselves, because they unwrap a
 * named array and keep its null entries. ArtistAlbumsPage hands its request to FetchCapped, which
 * may split it into parallel ones and remembers the accepted size in the client's facts.
 */
#include "spotify/catalog.hpp"

#include "spotify/call.hpp"
#include "spotify/capped_pages.hpp"

namespace melko::spotify {

Result<Album> GetAlbum(const Client& client, const gctx::Context& ctx, const std::string& id) {
  return CallAs<Album>(client, ctx, "GET", "albums/" + PathPart(id));
}

Result<std::vector<std::optional<Album>>> GetAlbums(const Client& client, const gctx::Context& ctx,
                                                    const std::vector<std::string>& ids) {
  std::string joined;
  // The comma is added only once something is joined: "a" and "b" give "a", then "a,b".
  for (const auto& id : ids) joined += (joined.empty() ? "" : ",") + id;
  auto answer = client.Call(ctx, "GET", "albums", {{"ids", joined}});
  if (!answer) return answer.error();
  // The order matters: Call gives nullopt for an answer without a body, and operator[] with a key
  // throws on JSON that is not an object.
  if (!answer->has_value() || !(*answer)->is_object() || !(*answer)->contains("albums") ||
      !(**answer)["albums"].is_array()) {
    return Error("spotify: GET albums: the answer holds no albums");
  }
  std::vector<std::optional<Album>> albums;
  for (const auto& entry : (**answer)["albums"]) {
    // An empty entry holds the place, so later albums keep the position the answer gave them.
    if (entry.is_null()) {
      albums.emplace_back();
      continue;
    }
    auto album = Decode<Album>(entry);
    // One entry that cannot be decoded fails the whole batch; the albums before it are dropped.
    if (!album) return album.error();
    albums.emplace_back(std::move(*album));
  }
  return albums;
}

Result<Track> GetTrack(const Client& client, const gctx::Context& ctx, const std::string& id) {
  return CallAs<Track>(client, ctx, "GET", "tracks/" + PathPart(id));
}

Result<Artist> GetArtist(const Client& client, const gctx::Context& ctx, const std::string& id) {
  return CallAs<Artist>(client, ctx, "GET", "artists/" + PathPart(id));
}

// Follows the same steps as GetAlbums, with the array under "artists"; a change to how nulls or
// bad entries are handled belongs in both.
Result<std::vector<std::optional<Artist>>> GetArtists(const Client& client, const gctx::Context& ctx,
                                                      const std::vector<std::string>& ids) {
  std::string joined;
  for (const auto& id : ids) joined += (joined.empty() ? "" : ",") + id;
  auto answer = client.Call(ctx, "GET", "artists", {{"ids", joined}});
  if (!answer) return answer.error();
  if (!answer->has_value() || !(*answer)->is_object() || !(*answer)->contains("artists") ||
      !(**answer)["artists"].is_array()) {
    return Error("spotify: GET artists: the answer holds no artists");
  }
  std::vector<std::optional<Artist>> artists;
  for (const auto& entry : (**answer)["artists"]) {
    if (entry.is_null()) {
      artists.emplace_back();
      continue;
    }
    auto artist = Decode<Artist>(entry);
    if (!artist) return artist.error();
    artists.emplace_back(std::move(*artist));
  }
  return artists;
}

Result<Paging<SimplifiedTrack>> AlbumTracksPage(const Client& client, const gctx::Context& ctx, const std::string& id,
                                                const std::optional<std::string>& market, const PageRequest& page) {
  Query query;
  if (market) query.emplace_back("market", *market);
  return CallAs<Paging<SimplifiedTrack>>(client, ctx, "GET", "albums/" + PathPart(id) + "/tracks",
                                         PageQuery(page, std::move(query)));
}

Result<Paging<SimplifiedAlbum>> ArtistAlbumsPage(const Client& client, const gctx::Context& ctx, const std::string& id,
                                                 const std::string& include_groups,
                                                 const std::optional<std::string>& market, int limit, int offset) {
  // Captures by reference although FetchCapped may run it on other threads: that is sound because
  // every part is waited for before FetchCapped returns.
  auto fetch = [&](int part_limit, int part_offset) {
    Query query{{"include_groups", include_groups}};
    if (market) query.emplace_back("market", *market);
    return CallAs<Paging<SimplifiedAlbum>>(client, ctx, "GET", "artists/" + PathPart(id) + "/albums",
                                           PageQuery({part_limit, part_offset}, std::move(query)));
  };
  // With limit 25 and offset 5, a refused size leads to parts of 10 from 5, 10 from 15 and 5 from
  // 25. If one part fails, the whole page does.
  auto page = FetchCapped<Paging<SimplifiedAlbum>>(client.facts(), kArtistAlbumsPageLimit, limit, offset, fetch,
                                                   [](auto& into, auto&& part) { AppendPage(into, std::move(part)); });
  // AppendPage leaves limit and offset as the first part had them, so the caller's own values are
  // put back here.
  if (page) {
    page->limit = limit;
    page->offset = offset;
  }
  return page;
}

}  // namespace melko::spotify
