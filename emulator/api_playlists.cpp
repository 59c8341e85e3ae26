// Playlists: the user's list, reading one, creating, editing items, following.
#include <algorithm>

#include "emulator/api.hpp"
#include "emulator/fields.hpp"
#include "emulator/render.hpp"

namespace melko::emulator {
namespace {

// Serves playlist requests from the playlists and the user's library list kept in World. Find
// turns the id of the path into a stored playlist or an error reply; Editable adds the right to
// edit, while Visible guards the two reading handlers. The item handlers then check the token's
// scope against the playlist, validate the whole request, and only after that change the items and
// raise the version, so a refusal leaves the items as they were. Reading handlers build a page of
// entries, and those for a single playlist also narrow it with the `fields` filter.
const std::vector<std::string> kRead = {"playlist-read-private", "playlist-read-collaborative"};
const std::vector<std::string> kModify = {"playlist-modify-public", "playlist-modify-private"};
// Shared by adding, removing and replacing. It bounds one request, not the playlist.
constexpr std::size_t kMaxItemsPerRequest = 100;
// Only AddItems has to test this, since a replacement holds at most 100 entries and removing or
// reordering adds none.
constexpr std::size_t kMaxPlaylistSize = 10000;

// The playlist of the path, or the answer when it cannot be read.
std::variant<Playlist*, HttpReply> Find(World& w, const std::string& id) {
  // A malformed id gives 400, a well-formed but unknown one 404.
  if (!IsBase62Id(id)) return ApiError(400, "Invalid base62 id");
  Playlist* p = w.FindPlaylist(id);
  if (p == nullptr) return ApiError(404, "Resource not found");
  // Applications registered today cannot see Spotify's own playlists.
  if (!w.business() && w.SpotifyOwned(*p)) return ApiError(404, "Resource not found");
  // The caller does not own the pointer. Edits made through it act on the playlist held by the
  // World.
  return p;
}

// Answers `body`, narrowed by the request's `fields` filter when it has one.
HttpReply WithFields(const HttpRequest& r, Json body) {
  const auto fields = r.Param("fields");
  // Without the parameter the body goes out whole; a filter that cannot be parsed gives 400, not
  // an unfiltered answer.
  if (!fields) return JsonReply(200, body);
  const auto filtered = FilterFields(std::move(body), *fields);
  if (!filtered) return ApiError(400, "Invalid fields parameter");
  return JsonReply(200, *filtered);
}

// A change to a public playlist needs playlist-modify-public, to a private (or collaborative)
// one playlist-modify-private, whatever else the token holds.
std::optional<HttpReply> RefusedScope(const HttpRequest& r, bool is_public) {
  // The route lists both modify scopes; this is the finer check that depends on the playlist, so
  // it can only run once the playlist is known.
  const char* needed = is_public ? "playlist-modify-public" : "playlist-modify-private";
  if (r.scopes.count(needed) == 0) return ApiError(403, "Insufficient client scope");
  return std::nullopt;
}

// Whether the token may see `p` in the user's list: private playlists need
// playlist-read-private, collaborative ones of other users playlist-read-collaborative.
bool Listed(const World& w, const HttpRequest& r, const Playlist& p) {
  // Decides alone for another user's collaborative playlist, so playlist-read-private neither
  // helps nor is needed there. The user's own collaborative playlists fall through to the private
  // test.
  if (p.collaborative && p.owner_id != w.user_id()) return r.scopes.count("playlist-read-collaborative") > 0;
  if (!p.is_public) return r.scopes.count("playlist-read-private") > 0;
  return true;
}

// Another user's private playlist is visible only while it is in the library. Callers answer 404
// when this is false, the same as for an unknown id.
bool Visible(const World& w, const Playlist& p) {
  return p.is_public || p.owner_id == w.user_id() || w.InLibrary(p.id);
}

HttpReply GetMyPlaylists(World& w, const HttpRequest& r) {
  auto page = ReadPage(r, 20, 50);
  if (auto* error = std::get_if<HttpReply>(&page)) return *error;
  const auto& pr = std::get<PageRequest>(page);
  std::vector<const Playlist*> list;
  for (const auto& id : w.library_playlists) {
    const Playlist* p = w.FindPlaylist(id);
    // A library id without a stored playlist stays in the list as a null pointer. It keeps its
    // place on the page and counts in the total.
    if (p == nullptr || Listed(w, r, *p)) list.push_back(p);
  }
  // The window is taken after the scope test, so offsets and the total count only what the token
  // may see.
  const auto [begin, end] = Window(list.size(), pr);
  Json items = Json::array();
  for (std::size_t i = begin; i < end; ++i) {
    const Playlist* p = list[i];
    // Spotify's own playlists come back as null entries for a personal application.
    items.push_back(p == nullptr || (!w.business() && w.SpotifyOwned(*p)) ? Json(nullptr) : SimplifiedPlaylist(w, *p));
  }
  return JsonReply(200,
                   Paging(w, "me/playlists", std::move(items), pr.limit, pr.offset, static_cast<int>(list.size())));
}

HttpReply GetUserPlaylists(World& w, const HttpRequest& r) {
  // The handler relies on the route pattern having one placeholder, which fills path_params[0].
  const std::string& user = r.path_params[0];
  auto page = ReadPage(r, 20, 50);
  if (auto* error = std::get_if<HttpReply>(&page)) return *error;
  const auto& pr = std::get<PageRequest>(page);
  std::vector<const Playlist*> list;
  // For the current user this is the library, followed and private playlists included. For anyone
  // else it is the public playlists they own, and an unknown user gets an empty page, not 404.
  if (user == w.user_id()) {
    for (const auto& id : w.library_playlists) {
      if (const Playlist* p = w.FindPlaylist(id)) list.push_back(p);
    }
  } else {
    for (const auto& [id, p] : w.playlists) {
      // Keeps addresses into w.playlists, which is sound because nothing is added or removed
      // before the page is built.
      if (p.owner_id == user && p.is_public) list.push_back(&p);
    }
  }
  const auto [begin, end] = Window(list.size(), pr);
  Json items = Json::array();
  for (std::size_t i = begin; i < end; ++i) items.push_back(SimplifiedPlaylist(w, *list[i]));
  return JsonReply(200, Paging(w, "users/" + user + "/playlists", std::move(items), pr.limit, pr.offset,
                               static_cast<int>(list.size())));
}

HttpReply GetPlaylist(World& w, const HttpRequest& r) {
  auto found = Find(w, r.path_params[0]);
  if (auto* error = std::get_if<HttpReply>(&found)) return *error;
  const Playlist& p = *std::get<Playlist*>(found);
  if (!Visible(w, p)) return ApiError(404, "Resource not found");
  // A personal application gets the contents only of playlists the user owns or collaborates on.
  const bool with_items = w.business() || w.CanEdit(p);
  // The filter works on the finished object, so it can only remove what the line above allowed.
  return WithFields(r, FullPlaylist(w, p, with_items));
}

// `name` is the last part of the route's path, "items" or "tracks", and goes into the path given
// to Paging so that it names the route that was called.
HttpReply GetItems(World& w, const HttpRequest& r, const std::string& name) {
  auto found = Find(w, r.path_params[0]);
  if (auto* error = std::get_if<HttpReply>(&found)) return *error;
  const Playlist& p = *std::get<Playlist*>(found);
  if (!Visible(w, p)) return ApiError(404, "Resource not found");
  // Today's applications are held to the published bound of 50 entries a page.
  auto page = w.business() ? ReadPage(r, 20, 100) : ReadPage(r, 20, 50);
  if (auto* error = std::get_if<HttpReply>(&page)) return *error;
  const auto& pr = std::get<PageRequest>(page);
  const auto [begin, end] = Window(p.items.size(), pr);
  // Entries are built only as far as the filter keeps them (none when it drops them); the page as a
  // whole is narrowed below.
  std::optional<FieldFilter> entry_filter = FieldFilter();
  if (const auto fields = r.Param("fields")) {
    const auto filter = FieldFilter::Parse(*fields);
    if (!filter) return ApiError(400, "Invalid fields parameter");
    // With fields=total the filter keeps nothing under `items`, entry_filter becomes empty and no
    // entry is built. The total still comes from p.items.size().
    entry_filter = filter->Member("items");
  }
  Json items = Json::array();
  if (entry_filter)
    for (std::size_t i = begin; i < end; ++i) items.push_back(PlaylistItemJson(w, p.items[i], *entry_filter));
  std::string extra;
  // Passed to Paging along with the path; encoded because the value is free text from the request.
  if (const auto types = r.Param("additional_types")) extra = "&additional_types=" + UrlEncode(*types);
  return WithFields(r, Paging(w, "playlists/" + p.id + "/" + name, std::move(items), pr.limit, pr.offset,
                              static_cast<int>(p.items.size()), extra));
}

// The playlist of the path when the user may edit it.
std::variant<Playlist*, HttpReply> Editable(World& w, const HttpRequest& r, const std::string& refusal) {
  auto found = Find(w, r.path_params[0]);
  if (auto* error = std::get_if<HttpReply>(&found)) return *error;
  Playlist* p = std::get<Playlist*>(found);
  // An unknown playlist has already given 404 above; this 403 carries the caller's own wording.
  if (!w.CanEdit(*p)) return ApiError(403, refusal);
  return p;
}

// `uris` from the query (which wins over the body) or the body; nullopt when neither has them.
std::variant<std::vector<std::string>, HttpReply> ReadUris(const HttpRequest& r, const Json& body, bool* present) {
  // An empty array still counts as present. It makes ReplaceOrReorder empty the playlist and
  // AddItems change nothing, whereas a request without `uris` gets 400 from both.
  std::vector<std::string> uris;
  *present = true;
  if (const auto q = r.Param("uris")) {
    uris = SplitComma(*q);
  } else if (body.is_object() && body.contains("uris")) {
    if (!Member(body, "uris").is_array()) return ApiError(400, "uris must be an array");
    // A value that is not a string becomes its JSON text and is then refused by CheckItemUris: 7
    // gives "Invalid track uri: 7".
    for (const auto& u : Member(body, "uris")) uris.push_back(u.is_string() ? u.get<std::string>() : u.dump());
  } else {
    *present = false;
  }
  return uris;
}

// Returns the error for the first bad uri. Callers run it before any change, so one bad entry
// refuses the whole request.
std::optional<HttpReply> CheckItemUris(const World& w, const std::vector<std::string>& uris) {
  for (const auto& uri : uris) {
    if (uri.rfind("spotify:track:", 0) != 0 && uri.rfind("spotify:episode:", 0) != 0) {
      return ApiError(400, "Invalid track uri: " + uri);
    }
    const std::string id = uri.substr(uri.rfind(':') + 1);
    if (!IsBase62Id(id)) return ApiError(400, "Invalid base62 id");
    // Episodes are made up from their id; tracks must be in the catalogue.
    if (uri.rfind("spotify:track:", 0) == 0 && w.catalogue.FindTrack(TrackIdOf(uri)) == nullptr) {
      return ApiError(400, "Payload contains a non-existing ID");
    }
  }
  return std::nullopt;
}

// Called after the version has been raised, so that the snapshot id is taken from the changed
// playlist.
HttpReply SnapshotReply(const World& w, int status, const Playlist& p) {
  return JsonReply(status, {{"snapshot_id", w.SnapshotId(p)}});
}

HttpReply AddItems(World& w, const HttpRequest& r) {
  const auto body = BodyJson(r);
  if (!body) return ApiError(400, "Error parsing JSON.");
  auto target = Editable(w, r, "You cannot add tracks to a playlist you don't own.");
  if (auto* error = std::get_if<HttpReply>(&target)) return *error;
  Playlist& p = *std::get<Playlist*>(target);
  if (auto refused = RefusedScope(r, p.is_public)) return *refused;
  bool present = false;
  auto read = ReadUris(r, *body, &present);
  if (auto* error = std::get_if<HttpReply>(&read)) return *error;
  const auto& uris = std::get<std::vector<std::string>>(read);
  if (!present) return ApiError(400, "Missing required field: uris");
  if (uris.size() > kMaxItemsPerRequest) return ApiError(400, "You can add a maximum of 100 tracks per request.");
  if (auto bad = CheckItemUris(w, uris)) return *bad;
  // Counts the result, not the request: 9950 entries plus 50 are accepted, plus 51 refused.
  if (p.items.size() + uris.size() > kMaxPlaylistSize) return ApiError(400, "Playlist size limit reached");
  // Without a position the new entries go to the end.
  long long position = static_cast<long long>(p.items.size());
  // As with `uris`, the query wins over the body.
  if (const auto q = r.Param("position")) {
    const auto v = ParseInteger(*q);
    if (!v) return ApiError(400, "Invalid position");
    position = *v;
  } else if (body->is_object() && body->contains("position") && !Member(*body, "position").is_null()) {
    if (!Member(*body, "position").is_number_integer()) return ApiError(400, "Invalid position");
    position = Member(*body, "position").get<long long>();
  }
  // A position equal to the size is valid and appends, so three entries allow 0 to 3. The insert
  // below relies on this range.
  if (position < 0 || position > static_cast<long long>(p.items.size())) return ApiError(400, "Index out of bounds");
  // Adding nothing leaves the version alone and still answers 201.
  if (!uris.empty()) {
    std::vector<PlaylistItem> added;
    for (const auto& uri : uris) added.push_back({uri, WallTime{w.now.unix_seconds, 0}, w.user_id()});
    // Inserted as one block to keep the request's order; inserting one by one at the same position
    // would reverse it.
    p.items.insert(p.items.begin() + position, added.begin(), added.end());
    ++p.version;
  }
  return SnapshotReply(w, 201, p);
}

HttpReply RemoveItems(World& w, const HttpRequest& r) {
  const auto body = BodyJson(r);
  if (!body) return ApiError(400, "Error parsing JSON.");
  auto target = Editable(w, r, "You cannot remove tracks from a playlist you don't own.");
  if (auto* error = std::get_if<HttpReply>(&target)) return *error;
  Playlist& p = *std::get<Playlist*>(target);
  if (auto refused = RefusedScope(r, p.is_public)) return *refused;
  // The body key is `items`; the former name `tracks` is still accepted.
  const Json* list = nullptr;
  // `items` is used when both keys hold arrays.
  if (body->is_object() && Member(*body, "items").is_array()) {
    list = &Member(*body, "items");
  } else if (body->is_object() && Member(*body, "tracks").is_array()) {
    list = &Member(*body, "tracks");
  }
  if (list == nullptr) return ApiError(400, "Missing required field: items");
  if (list->size() > kMaxItemsPerRequest) return ApiError(400, "You can remove a maximum of 100 tracks per request.");
  // One entry of the request. Positions count in the playlist as it was before anything is
  // removed.
  struct Removal {
    std::string uri;
    std::vector<long long> positions;  // empty: every occurrence
  };
  std::vector<Removal> removals;
  for (const auto& e : *list) {
    if (!e.is_object() || !Member(e, "uri").is_string()) return ApiError(400, "Invalid track uri");
    Removal rm{Member(e, "uri").get<std::string>(), {}};
    if (e.contains("positions")) rm.positions = Member(e, "positions").get<std::vector<long long>>();
    removals.push_back(std::move(rm));
  }
  std::vector<std::string> uris;
  for (const auto& rm : removals) uris.push_back(rm.uri);
  // Only the form is checked. A uri that the playlist does not hold, sent without positions,
  // matches nothing and is no error.
  for (const auto& uri : uris) {
    if (uri.rfind("spotify:track:", 0) != 0 && uri.rfind("spotify:episode:", 0) != 0) {
      return ApiError(400, "Invalid track uri: " + uri);
    }
  }
  // Entries are marked first and removed in one pass, so that positions do not shift. From a, b,
  // a, c, removing a at 0 and 2 marks both and keeps b, c; erasing at once would have moved the
  // second a to 1.
  std::vector<bool> drop(p.items.size(), false);
  for (const auto& rm : removals) {
    // An empty `positions` array is treated like a missing one and removes every occurrence.
    if (rm.positions.empty()) {
      for (std::size_t i = 0; i < p.items.size(); ++i) drop[i] = drop[i] || p.items[i].uri == rm.uri;
      continue;
    }
    for (long long pos : rm.positions) {
      // The bounds are tested before the entry is read. The uri must also be the one at that
      // position, so a client with an outdated list is refused instead of losing another entry.
      if (pos < 0 || pos >= static_cast<long long>(p.items.size()) ||
          p.items[static_cast<std::size_t>(pos)].uri != rm.uri) {
        return ApiError(400, "Invalid positions");
      }
      drop[static_cast<std::size_t>(pos)] = true;
    }
  }
  std::vector<PlaylistItem> kept;
  for (std::size_t i = 0; i < p.items.size(); ++i) {
    if (!drop[i]) kept.push_back(p.items[i]);
  }
  p.items = std::move(kept);
  // Raised even when nothing matched.
  ++p.version;
  return SnapshotReply(w, 200, p);
}

HttpReply ReplaceOrReorder(World& w, const HttpRequest& r) {
  const auto body = BodyJson(r);
  if (!body) return ApiError(400, "Error parsing JSON.");
  auto target = Editable(w, r, "You cannot modify a playlist you don't own.");
  if (auto* error = std::get_if<HttpReply>(&target)) return *error;
  Playlist& p = *std::get<Playlist*>(target);
  if (auto refused = RefusedScope(r, p.is_public)) return *refused;
  // Two operations share this route: `range_start` in the body selects reordering, and any `uris`
  // are then ignored.
  if (body->is_object() && body->contains("range_start")) {
    const auto size = static_cast<long long>(p.items.size());
    const long long start = Member(*body, "range_start").get<long long>();
    // The default of -1 makes a missing `insert_before` fail the bounds test, while a missing
    // `range_length` means one entry.
    const long long before = body->value("insert_before", -1LL);
    const long long length = body->value("range_length", 1LL);
    if (start < 0 || length < 1 || start + length > size || before < 0 || before > size) {
      return ApiError(400, "Index out of bounds");
    }
    std::vector<PlaylistItem> moved(p.items.begin() + start, p.items.begin() + start + length);
    p.items.erase(p.items.begin() + start, p.items.begin() + start + length);
    const long long at = before > start ? before - length : before;
    p.items.insert(p.items.begin() + at, moved.begin(), moved.end());
    ++p.version;
    return SnapshotReply(w, 200, p);
  }
  bool present = false;
  auto read = ReadUris(r, *body, &present);
  if (auto* error = std::get_if<HttpReply>(&read)) return *error;
  const auto& uris = std::get<std::vector<std::string>>(read);
  if (!present) return ApiError(400, "Missing required field: uris");
  if (uris.size() > kMaxItemsPerRequest) return ApiError(400, "You can add a maximum of 100 tracks per request.");
  if (auto bad = CheckItemUris(w, uris)) return *bad;
  // Every check is done by now, so a refused request keeps the old list. An empty `uris` ends here
  // with an empty playlist.
  p.items.clear();
  // Each entry counts as newly added by the current user, even one that was in the playlist
  // before.
  for (const auto& uri : uris) p.items.push_back({uri, WallTime{w.now.unix_seconds, 0}, w.user_id()});
  ++p.version;
  return SnapshotReply(w, 200, p);
}

HttpReply ChangeDetails(World& w, const HttpRequest& r) {
  const auto body = BodyJson(r);
  if (!body || !body->is_object()) return ApiError(400, "Error parsing JSON.");
  auto found = Find(w, r.path_params[0]);
  if (auto* error = std::get_if<HttpReply>(&found)) return *error;
  Playlist& p = *std::get<Playlist*>(found);
  // Asks for the owner, not for CanEdit as the item handlers do: the right to edit items is not
  // enough here.
  if (p.owner_id != w.user_id()) return ApiError(403, "Forbidden");
  // A key that is missing from the body leaves its field unchanged.
  if (body->contains("name")) p.name = Member(*body, "name").get<std::string>();
  if (body->contains("description")) p.description = Member(*body, "description").get<std::string>();
  if (body->contains("public")) p.is_public = Member(*body, "public").get<bool>();
  if (body->contains("collaborative")) p.collaborative = Member(*body, "collaborative").get<bool>();
  if (p.collaborative && p.is_public) return ApiError(400, "Collaborative playlists can only be private.");
  ++p.version;
  return EmptyReply(200);
}

// The playlist stays a local value until all checks have passed, so a refused request stores
// nothing.
HttpReply Create(World& w, const HttpRequest& r) {
  const auto body = BodyJson(r);
  if (!body || !body->is_object()) return ApiError(400, "Error parsing JSON.");
  if (!Member(*body, "name").is_string() || Member(*body, "name").get<std::string>().empty()) {
    return ApiError(400, "Missing required field: name");
  }
  Playlist p;
  p.id = w.NewId();
  p.name = Member(*body, "name").get<std::string>();
  p.description = body->value("description", "");
  p.is_public = body->value("public", true);
  p.collaborative = body->value("collaborative", false);
  // Since `public` defaults to true, sending only `collaborative` as true ends here with 400; the
  // client must also send `public` as false.
  if (p.collaborative && p.is_public) return ApiError(400, "Collaborative playlists can only be private.");
  // A public playlist needs playlist-modify-public, a private one playlist-modify-private, a
  // collaborative one both.
  if (auto refused = RefusedScope(r, p.is_public)) return *refused;
  if (p.collaborative) {
    // A collaborative playlist is private at this point, so the call above tested the private
    // scope and this one adds the public scope.
    if (auto refused = RefusedScope(r, true)) return *refused;
  }
  p.owner_id = w.user_id();
  p.owner_name = w.options.user_name;
  // Copied because `p` is moved from on the next line, while the id is needed twice more.
  const std::string id = p.id;
  w.playlists[id] = std::move(p);
  // New playlists go to the front, as followed ones do in ChangeFollow.
  w.library_playlists.insert(w.library_playlists.begin(), id);
  // The creator gets the full form with items, without the test GetPlaylist makes.
  return JsonReply(201, FullPlaylist(w, w.playlists[id], true));
}

HttpReply CreateForUser(World& w, const HttpRequest& r) {
  if (r.path_params[0] != w.user_id()) return ApiError(403, "You cannot create a playlist for another user");
  return Create(w, r);
}

// One body for both directions. The flag is a template argument, so each version has the
// two-argument form that the route table takes.
template <bool kFollow>
HttpReply ChangeFollow(World& w, const HttpRequest& r) {
  auto found = Find(w, r.path_params[0]);
  if (auto* error = std::get_if<HttpReply>(&found)) return *error;
  Playlist& p = *std::get<Playlist*>(found);
  // Read before the list changes, because the follower count below depends on the old membership.
  const bool present = w.InLibrary(p.id);
  auto& list = w.library_playlists;
  if (kFollow && !present) list.insert(list.begin(), p.id);
  // Only the library entry goes; the playlist itself stays in w.playlists, even for its owner.
  if (!kFollow) list.erase(std::remove(list.begin(), list.end(), p.id), list.end());
  // Counts real changes only. Following when absent adds 1, unfollowing when present takes 1 away,
  // and repeating either request changes nothing.
  if (kFollow != present) p.followers += kFollow ? 1 : -1;
  return EmptyReply(200);
}

HttpReply FollowersContains(World& w, const HttpRequest& r) {
  auto found = Find(w, r.path_params[0]);
  if (auto* error = std::get_if<HttpReply>(&found)) return *error;
  // Without `ids` the question is about the current user alone.
  const auto ids = SplitComma(r.Param("ids").value_or(w.user_id()));
  Json out = Json::array();
  // Only the current user's membership is known, so other ids give false: asking for another user
  // and then the current one, who follows it, gives false, true.
  for (const auto& id : ids) out.push_back(id == w.user_id() && w.InLibrary(r.path_params[0]));
  return JsonReply(200, out);
}

}  // namespace

// The `tracks` paths run the same code as the `items` paths but are marked with `b`, as are the
// user and follower routes.
void AddPlaylistRoutes(std::vector<Route>& routes) {
  const auto b = Availability::Business;
  routes.push_back({"GET", "me/playlists", GetMyPlaylists, kRead});
  routes.push_back({"POST", "me/playlists", Create, kModify});
  routes.push_back({"GET", "users/{}/playlists", GetUserPlaylists, kRead, b});
  routes.push_back({"POST", "users/{}/playlists", CreateForUser, kModify, b});
  // No scope is listed here; Find and Visible decide inside the handler what may be read.
  routes.push_back({"GET", "playlists/{}", GetPlaylist, {}});
  routes.push_back({"PUT", "playlists/{}", ChangeDetails, kModify});
  // The lambda supplies the path name as a third argument, which the handler form in the table has
  // no room for.
  routes.push_back(
      {"GET", "playlists/{}/items", [](World& w, const HttpRequest& r) { return GetItems(w, r, "items"); }, kRead});
  routes.push_back({"GET", "playlists/{}/tracks",
                    [](World& w, const HttpRequest& r) { return GetItems(w, r, "tracks"); }, kRead, b});
  routes.push_back({"POST", "playlists/{}/items", AddItems, kModify});
  routes.push_back({"POST", "playlists/{}/tracks", AddItems, kModify, b});
  routes.push_back({"DELETE", "playlists/{}/items", RemoveItems, kModify});
  routes.push_back({"DELETE", "playlists/{}/tracks", RemoveItems, kModify, b});
  routes.push_back({"PUT", "playlists/{}/items", ReplaceOrReorder, kModify});
  routes.push_back({"PUT", "playlists/{}/tracks", ReplaceOrReorder, kModify, b});
  routes.push_back({"PUT", "playlists/{}/followers", ChangeFollow<true>, kModify, b});
  routes.push_back({"DELETE", "playlists/{}/followers", ChangeFollow<false>, kModify, b});
  routes.push_back({"GET", "playlists/{}/followers/contains", FollowersContains, {}, b});
}

}  // namespace melko::emulator
