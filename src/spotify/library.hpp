// The user's library: saved tracks and albums, followed artists, and saving or removing items.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "gctx/context.hpp"
#include "spotify/client.hpp"
#include "spotify/records/album.hpp"
#include "spotify/records/artist.hpp"
#include "spotify/records/paging.hpp"
#include "spotify/records/track.hpp"

namespace melko::spotify {

// Optional paging parameters; an absent one is not sent.
struct PageRequest {
  std::optional<int> limit;
  std::optional<int> offset;
};

// GET me/tracks.
Result<Paging<SavedTrack>> SavedTracks(const Client& client, const gctx::Context& ctx, const PageRequest& page);
// GET me/albums.
Result<Paging<SavedAlbum>> SavedAlbums(const Client& client, const gctx::Context& ctx, const PageRequest& page);
// GET me/following?type=artist (the cursor page under `artists`).
Result<CursorPaging<Artist>> FollowedArtistsPage(const Client& client, const gctx::Context& ctx,
                                                 const PageRequest& page);
// GET me/following?type=artist&after=<cursor>: the page after `after` (the first page without one).
Result<CursorPaging<Artist>> FollowedArtistsAfter(const Client& client, const gctx::Context& ctx, int limit,
                                                  const std::optional<std::string>& after);
// PUT me/library: saves tracks, albums or follows playlists, by URI (at most 40).
Status SaveToLibrary(const Client& client, const gctx::Context& ctx, const std::vector<std::string>& uris);
// DELETE me/library: removes them again (for a playlist: unfollows it).
Status RemoveFromLibrary(const Client& client, const gctx::Context& ctx, const std::vector<std::string>& uris);

// The query of a page request.
Query PageQuery(const PageRequest& page, Query query = {});

}  // namespace melko::spotify
