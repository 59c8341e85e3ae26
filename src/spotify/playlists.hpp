// Playlists: the user's list, one playlist, its items, creating and changing them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "gctx/context.hpp"
#include "spotify/client.hpp"
#include "spotify/library.hpp"
#include "spotify/records/playlist.hpp"

namespace melko::spotify {

// GET me/playlists.
Result<PlaylistPage> UserPlaylists(const Client& client, const gctx::Context& ctx, const PageRequest& page);
// GET playlists/{id}.
Result<Playlist> GetPlaylist(const Client& client, const gctx::Context& ctx, const std::string& id);
// GET playlists/{id} with a `fields` filter: what says whose it is and what state it is in (id, name,
// owner, collaborative, public, snapshot_id, uri, external_urls), without its items.
Result<SimplifiedPlaylist> GetPlaylistSummary(const Client& client, const gctx::Context& ctx, const std::string& id);
// GET playlists/{id}?fields=name: only the playlist's name.
Result<std::string> GetPlaylistName(const Client& client, const gctx::Context& ctx, const std::string& id);
// GET playlists/{id}/items; `additional_types` is sent when given ("episode,track").
Result<Paging<PlaylistItem>> PlaylistItems(const Client& client, const gctx::Context& ctx, const std::string& id,
                                           const PageRequest& page,
                                           const std::optional<std::string>& additional_types = std::nullopt);

// One page of a playlist's entries as their URIs only (GET playlists/{id}/items with a `fields`
// filter); an entry whose content is gone has the empty URI, so that positions stay true.
struct PlaylistUris {
  std::vector<std::string> uris;
  std::int64_t total = 0;
};
Result<PlaylistUris> PlaylistItemUris(const Client& client, const gctx::Context& ctx, const std::string& id,
                                      const PageRequest& page);

struct NewPlaylist {
  std::string name;
  bool is_public = false;
  bool collaborative = false;
  std::string description;
};
// POST me/playlists: the playlist is created in the signed-in user's account (201).
Result<Playlist> CreatePlaylist(const Client& client, const gctx::Context& ctx, const NewPlaylist& playlist);
// DELETE me/library with the playlist's URI: takes it out of the user's library.
Status UnfollowPlaylist(const Client& client, const gctx::Context& ctx, const std::string& id);
// POST playlists/{id}/items with `uris` in the body (at most 100), at `position` when given, else
// at the end.
Result<PlaylistSnapshot> AddPlaylistItems(const Client& client, const gctx::Context& ctx, const std::string& id,
                                          const std::vector<std::string>& uris,
                                          std::optional<std::int64_t> position = std::nullopt);
// DELETE playlists/{id}/items with {"items": [{"uri": ...}]} (at most 100), and the snapshot the
// change is meant for when given. The service removes every entry of each URI.
Result<PlaylistSnapshot> RemovePlaylistItems(const Client& client, const gctx::Context& ctx, const std::string& id,
                                             const std::vector<std::string>& uris,
                                             const std::optional<std::string>& snapshot_id = std::nullopt);

}  // namespace melko::spotify
