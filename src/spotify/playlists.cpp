#include "spotify/playlists.hpp"

#include "spotify/call.hpp"

namespace melko::spotify {

Result<PlaylistPage> UserPlaylists(const Client& client, const gctx::Context& ctx, const PageRequest& page) {
  return CallAs<PlaylistPage>(client, ctx, "GET", "me/playlists", PageQuery(page));
}

Result<Playlist> GetPlaylist(const Client& client, const gctx::Context& ctx, const std::string& id) {
  return CallAs<Playlist>(client, ctx, "GET", "playlists/" + PathPart(id));
}

Result<std::string> GetPlaylistName(const Client& client, const gctx::Context& ctx, const std::string& id) {
  auto answer = client.Call(ctx, "GET", "playlists/" + PathPart(id), {{"fields", "name"}});
  if (!answer) return answer.error();
  if (!answer->has_value() || !(*answer)->is_object() || !(*answer)->contains("name") ||
      !(**answer)["name"].is_string())
    return Error("spotify: GET playlists/" + id + ": the answer has no name");
  return (**answer)["name"].get<std::string>();
}

Result<Paging<PlaylistItem>> PlaylistItems(const Client& client, const gctx::Context& ctx, const std::string& id,
                                           const PageRequest& page,
                                           const std::optional<std::string>& additional_types) {
  Query query;
  if (additional_types) query.emplace_back("additional_types", *additional_types);
  return CallAs<Paging<PlaylistItem>>(client, ctx, "GET", "playlists/" + PathPart(id) + "/items",
                                      PageQuery(page, std::move(query)));
}

Result<Playlist> CreatePlaylist(const Client& client, const gctx::Context& ctx, const NewPlaylist& playlist) {
  const nlohmann::json body = {{"name", playlist.name},
                               {"public", playlist.is_public},
                               {"description", playlist.description},
                               {"collaborative", playlist.collaborative}};
  return CallAs<Playlist>(client, ctx, "POST", "me/playlists", {}, &body);
}

Status UnfollowPlaylist(const Client& client, const gctx::Context& ctx, const std::string& id) {
  return RemoveFromLibrary(client, ctx, {"spotify:playlist:" + id});
}

Result<PlaylistSnapshot> AddPlaylistItems(const Client& client, const gctx::Context& ctx, const std::string& id,
                                          const std::vector<std::string>& uris) {
  const nlohmann::json body = {{"uris", uris}};
  return CallAs<PlaylistSnapshot>(client, ctx, "POST", "playlists/" + PathPart(id) + "/items", {}, &body);
}

Result<PlaylistSnapshot> RemovePlaylistItems(const Client& client, const gctx::Context& ctx, const std::string& id,
                                             const std::vector<std::string>& uris) {
  nlohmann::json items = nlohmann::json::array();
  for (const auto& uri : uris) items.push_back({{"uri", uri}});
  const nlohmann::json body = {{"items", items}};
  return CallAs<PlaylistSnapshot>(client, ctx, "DELETE", "playlists/" + PathPart(id) + "/items", {}, &body);
}

}  // namespace melko::spotify
