/*
 * Turns playlist operations into Spotify Web API calls and gives back records or errors. Most
 * functions hand the method, path, query and, for changes, a JSON body to CallAs, whose type
 * argument names the record wanted. GetPlaylistName and PlaylistItemUris instead ask for a few
 * fields and pick them out of the raw JSON, so they check its shape themselves. Each id placed in
 * a request path goes through PathPart first, while error texts carry it as given. No state is
 * kept between calls.
 */
#include "spotify/playlists.hpp"

#include "spotify/call.hpp"

namespace melko::spotify {

Result<PlaylistPage> UserPlaylists(const Client& client, const gctx::Context& ctx, const PageRequest& page) {
  return CallAs<PlaylistPage>(client, ctx, "GET", "me/playlists", PageQuery(page));
}

Result<Playlist> GetPlaylist(const Client& client, const gctx::Context& ctx, const std::string& id) {
  return CallAs<Playlist>(client, ctx, "GET", "playlists/" + PathPart(id));
}

// The `fields` list decides what the service sends, so a member added to the record must be named
// here too or it will not arrive.
Result<SimplifiedPlaylist> GetPlaylistSummary(const Client& client, const gctx::Context& ctx, const std::string& id) {
  return CallAs<SimplifiedPlaylist>(
      client, ctx, "GET", "playlists/" + PathPart(id),
      {{"fields", "collaborative,external_urls,id,name,owner(display_name,id),public,snapshot_id,type,uri"}});
}

Result<std::string> GetPlaylistName(const Client& client, const gctx::Context& ctx, const std::string& id) {
  auto answer = client.Call(ctx, "GET", "playlists/" + PathPart(id), {{"fields", "name"}});
  if (!answer) return answer.error();
  // The order matters, since each test guards the next: there must be a body, it must be an
  // object, it must have the key, and the value must be a string before get<std::string>() may
  // run.
  if (!answer->has_value() || !(*answer)->is_object() || !(*answer)->contains("name") ||
      !(**answer)["name"].is_string())
    return Error("spotify: GET playlists/" + id + ": the answer has no name");
  return (**answer)["name"].get<std::string>();
}

Result<Paging<PlaylistItem>> PlaylistItems(const Client& client, const gctx::Context& ctx, const std::string& id,
                                           const PageRequest& page,
                                           const std::optional<std::string>& additional_types) {
  Query query;
  // An unset option leaves the parameter out altogether; the page's own parameters are joined to
  // this query by PageQuery.
  if (additional_types) query.emplace_back("additional_types", *additional_types);
  return CallAs<Paging<PlaylistItem>>(client, ctx, "GET", "playlists/" + PathPart(id) + "/items",
                                      PageQuery(page, std::move(query)));
}

Result<PlaylistUris> PlaylistItemUris(const Client& client, const gctx::Context& ctx, const std::string& id,
                                      const PageRequest& page) {
  // Episodes are asked for, or the service would give them as null entries.
  auto answer = client.Call(
      ctx, "GET", "playlists/" + PathPart(id) + "/items",
      PageQuery(page, {{"fields", "total,items(item(uri),track(uri))"}, {"additional_types", "episode,track"}}));
  if (!answer) return answer.error();
  const auto bad = [&] { return Error("spotify: GET playlists/" + id + "/items: the answer is not a page of items"); };
  if (!answer->has_value() || !(*answer)->is_object()) return bad();
  // A reference into `answer`, which therefore has to stay alive and unchanged until the loop is
  // done.
  const nlohmann::json& body = **answer;
  PlaylistUris out;
  // A missing or non-integer total leaves 0 and does not fail the page, unlike a missing items
  // array below.
  if (const auto total = body.find("total"); total != body.end() && total->is_number_integer()) {
    out.total = total->get<std::int64_t>();
  }
  const auto items = body.find("items");
  if (items == body.end() || !items->is_array()) return bad();
  for (const auto& entry : *items) {
    // Declared inside the loop so that each entry starts with the empty URI. For {"item": null,
    // "track": {"uri": "u"}} the null "item" is skipped and "track" gives "u".
    std::string uri;
    // "item" is the current name, "track" the older one; either may be null.
    for (const char* name : {"item", "track"}) {
      if (!entry.is_object()) break;
      const auto it = entry.find(name);
      if (it == entry.end() || !it->is_object()) continue;
      const auto u = it->find("uri");
      if (u != it->end() && u->is_string()) {
        uri = u->get<std::string>();
        break;
      }
    }
    // Pushed even when nothing was found, so uris[k] belongs to entry k of the page: entries with
    // "a", null and "c" give {"a", "", "c"}.
    out.uris.push_back(std::move(uri));
  }
  return out;
}

Result<Playlist> CreatePlaylist(const Client& client, const gctx::Context& ctx, const NewPlaylist& playlist) {
  // All four members are sent, an empty description included. The body is passed by pointer, so it
  // must outlive the call.
  const nlohmann::json body = {{"name", playlist.name},
                               {"public", playlist.is_public},
                               {"description", playlist.description},
                               {"collaborative", playlist.collaborative}};
  return CallAs<Playlist>(client, ctx, "POST", "me/playlists", {}, &body);
}

Status UnfollowPlaylist(const Client& client, const gctx::Context& ctx, const std::string& id) {
  // Works through the library call, which takes full URIs, so the bare id gets its prefix here.
  return RemoveFromLibrary(client, ctx, {"spotify:playlist:" + id});
}

Result<PlaylistSnapshot> AddPlaylistItems(const Client& client, const gctx::Context& ctx, const std::string& id,
                                          const std::vector<std::string>& uris, std::optional<std::int64_t> position) {
  nlohmann::json body = {{"uris", uris}};
  // Tests whether a position was given, not its value, so position 0 is sent too.
  if (position) body["position"] = *position;
  return CallAs<PlaylistSnapshot>(client, ctx, "POST", "playlists/" + PathPart(id) + "/items", {}, &body);
}

Result<PlaylistSnapshot> RemovePlaylistItems(const Client& client, const gctx::Context& ctx, const std::string& id,
                                             const std::vector<std::string>& uris,
                                             const std::optional<std::string>& snapshot_id) {
  // Starts as an array so that an empty list is sent as [] and not null. URIs "a" and "b" become
  // [{"uri": "a"}, {"uri": "b"}].
  nlohmann::json items = nlohmann::json::array();
  for (const auto& uri : uris) items.push_back({{"uri", uri}});
  nlohmann::json body = {{"items", items}};
  // An empty snapshot id counts as none and is not sent.
  if (snapshot_id && !snapshot_id->empty()) body["snapshot_id"] = *snapshot_id;
  return CallAs<PlaylistSnapshot>(client, ctx, "DELETE", "playlists/" + PathPart(id) + "/items", {}, &body);
}

}  // namespace melko::spotify
