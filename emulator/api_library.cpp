// The user's library: saved tracks and albums, me/library, and followed artists.
#include <algorithm>

#include "emulator/api.hpp"
#include "emulator/render.hpp"

namespace melko::emulator {
namespace {

// Lists rather than single strings because Route::scopes holds alternatives.
const std::vector<std::string> kLibraryRead = {"user-library-read"};
const std::vector<std::string> kLibraryModify = {"user-library-modify"};
const std::vector<std::string> kFollowRead = {"user-follow-read"};
const std::vector<std::string> kFollowModify = {"user-follow-modify"};
constexpr int kMaxLegacyIds = 50;
constexpr int kMaxLibraryUris = 40;

// Rebuilds the time from its whole seconds only, so the text carries no fraction even if the
// stored time has one.
std::string FormatTime(const WallTime& t) { return FormatRfc3339(WallTime{t.unix_seconds, 0}, Zone::Utc); }

// Ids of the legacy endpoints: the `ids` query (which wins), else the body's `ids` or
// `timestamped_ids`. Yields the ids with the time each was added, or the error answer.
struct TimedId {
  std::string id;
  // Empty when the client gave no time; SaveAll then uses the current one.
  std::optional<WallTime> added_at;
};
std::variant<std::vector<TimedId>, HttpReply> ReadIds(const HttpRequest& r, int max) {
  std::vector<TimedId> out;
  // When the query has `ids`, the body is not even parsed, so a malformed body does no harm in
  // that case.
  if (const auto q = r.Param("ids")) {
    for (auto& id : SplitComma(*q)) out.push_back({std::move(id), std::nullopt});
  } else {
    // An empty body comes back as JSON null, which is no object and so ends in the
    // missing-parameter answer rather than the parsing error.
    const auto body = BodyJson(r);
    if (!body) return ApiError(400, "Error parsing JSON.");
    // Tested before the plain `ids`, so it wins when a body has both.
    if (body->is_object() && body->contains("timestamped_ids")) {
      for (const auto& e : Member(*body, "timestamped_ids")) {
        TimedId t{e.at("id").get<std::string>(), std::nullopt};
        if (e.contains("added_at")) {
          auto at = ParseRfc3339(Member(e, "added_at").get<std::string>());
          // One unreadable time refuses the whole request; an entry without added_at is accepted
          // and stays untimed.
          if (!at) return ApiError(400, "Invalid added_at");
          t.added_at = *at;
        }
        out.push_back(std::move(t));
      }
    } else if (body->is_object() && body->contains("ids")) {
      for (const auto& id : Member(*body, "ids")) out.push_back({id.get<std::string>(), std::nullopt});
    } else {
      return ApiError(400, "Missing required parameter: ids");
    }
  }
  // Reached with nothing collected when the list is present but empty, as in {"ids": []}.
  if (out.empty()) return ApiError(400, "Missing required parameter: ids");
  if (static_cast<int>(out.size()) > max) return ApiError(400, "Too many ids requested");
  // Callers can rely on at least one id, at most `max`, and each of them well formed. Whether an
  // id exists in the catalogue is left for them to check.
  for (const auto& t : out) {
    if (!IsBase62Id(t.id)) return ApiError(400, "Invalid base62 id");
  }
  return out;
}

// Puts `ids` at the top of `list` (first id first), keeping entries already there.
void SaveAll(std::vector<SavedEntry>& list, const std::vector<TimedId>& ids, const WallTime& now) {
  // Each id goes in at the front, so walking backwards restores the request's order: for a, b the
  // list first gets b, then a before it.
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    const bool present = std::any_of(list.begin(), list.end(), [&](const SavedEntry& e) { return e.id == it->id; });
    // An entry that is already saved keeps its old time and is not moved up, even if the request
    // gives another time for it.
    if (present) continue;
    list.insert(list.begin(), SavedEntry{it->id, it->added_at.value_or(WallTime{now.unix_seconds, 0})});
  }
  // Newest first. Being stable, the sort keeps the order made above for entries with equal times,
  // such as those stamped with `now` in one request. An id sent with an older added_at sinks to
  // its place by date.
  std::stable_sort(list.begin(), list.end(),
                   [](const SavedEntry& a, const SavedEntry& b) { return b.added_at < a.added_at; });
}

// Ids that are not in the list are ignored, and the remaining entries keep their order.
void RemoveAll(std::vector<SavedEntry>& list, const std::vector<TimedId>& ids) {
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const SavedEntry& e) {
                              return std::any_of(ids.begin(), ids.end(),
                                                 [&](const TimedId& t) { return t.id == e.id; });
                            }),
             list.end());
}

bool Saved(const std::vector<SavedEntry>& list, const std::string& id) {
  return std::any_of(list.begin(), list.end(), [&](const SavedEntry& e) { return e.id == id; });
}

// Reads the list in its stored order, which SaveAll keeps newest first, so no sorting is needed
// here.
HttpReply GetSavedTracks(World& w, const HttpRequest& r) {
  auto page = ReadPage(r, 20, 50);
  if (auto* error = std::get_if<HttpReply>(&page)) return *error;
  const auto& p = std::get<PageRequest>(page);
  const auto [begin, end] = Window(w.saved_tracks.size(), p);
  Json items = Json::array();
  for (std::size_t i = begin; i < end; ++i) {
    const auto& e = w.saved_tracks[i];
    // The lookup is dereferenced without a test. The handlers that save tracks here refuse ids
    // missing from the catalogue, and any other code that adds to saved_tracks has to keep to that
    // as well.
    items.push_back({{"added_at", FormatTime(e.added_at)}, {"track", FullTrack(w, *w.catalogue.FindTrack(e.id))}});
  }
  return JsonReply(
      200, Paging(w, "me/tracks", std::move(items), p.limit, p.offset, static_cast<int>(w.saved_tracks.size())));
}

HttpReply GetSavedAlbums(World& w, const HttpRequest& r) {
  auto page = ReadPage(r, 20, 50);
  if (auto* error = std::get_if<HttpReply>(&page)) return *error;
  const auto& p = std::get<PageRequest>(page);
  const auto [begin, end] = Window(w.saved_albums.size(), p);
  Json items = Json::array();
  for (std::size_t i = begin; i < end; ++i) {
    const auto& e = w.saved_albums[i];
    // Relies on saved_albums holding only ids of catalogue albums, as the track list does for
    // tracks.
    items.push_back({{"added_at", FormatTime(e.added_at)}, {"album", FullAlbum(w, *w.catalogue.FindAlbum(e.id))}});
  }
  return JsonReply(
      200, Paging(w, "me/albums", std::move(items), p.limit, p.offset, static_cast<int>(w.saved_albums.size())));
}

// PUT/DELETE me/tracks and me/albums (the legacy forms).
template <bool kTracks, bool kSave>
HttpReply ChangeSaved(World& w, const HttpRequest& r) {
  auto ids = ReadIds(r, kMaxLegacyIds);
  if (auto* error = std::get_if<HttpReply>(&ids)) return *error;
  const auto& list = std::get<std::vector<TimedId>>(ids);
  // All ids are looked up before anything changes, so one unknown id leaves the library as it was.
  // This applies to removal too, whereas removing a known album or track that was not saved
  // succeeds.
  for (const auto& t : list) {
    const bool known = kTracks ? w.catalogue.FindTrack(t.id) != nullptr : w.catalogue.FindAlbum(t.id) != nullptr;
    if (!known) return ApiError(404, "non existing id");
  }
  // Both lists have the same type, so the conditional yields a reference and the change reaches
  // the World itself.
  auto& saved = kTracks ? w.saved_tracks : w.saved_albums;
  if (kSave) {
    SaveAll(saved, list, w.now);
  } else {
    RemoveAll(saved, list);
  }
  return EmptyReply(200);
}

template <bool kTracks>
HttpReply ContainsSaved(World& w, const HttpRequest& r) {
  // Asked for up front because ReadIds would otherwise fall back to the body, which this request
  // does not use.
  if (!r.HasParam("ids")) return ApiError(400, "Missing required parameter: ids");
  auto ids = ReadIds(r, kMaxLegacyIds);
  if (auto* error = std::get_if<HttpReply>(&ids)) return *error;
  Json out = Json::array();
  // Gives one boolean per id, in request order. An id unknown to the catalogue is simply not saved
  // and yields false, not 404.
  for (const auto& t : std::get<std::vector<TimedId>>(ids)) {
    out.push_back(Saved(kTracks ? w.saved_tracks : w.saved_albums, t.id));
  }
  return JsonReply(200, out);
}

// A URI already taken apart. When it comes from ReadLibraryUris, the kind is one of the eight
// accepted there, and the id is base62 for all kinds but "user".
struct LibraryUri {
  std::string kind;
  std::string id;
};

// me/library URIs: the `uris` query, else the body's `uris`; at most 40, known kinds only.
std::variant<std::vector<LibraryUri>, HttpReply> ReadLibraryUris(const HttpRequest& r, bool for_contains) {
  std::vector<std::string> uris;
  if (const auto q = r.Param("uris")) {
    uris = SplitComma(*q);
  } else if (!for_contains) {
    const auto body = BodyJson(r);
    if (!body) return ApiError(400, "Error parsing JSON.");
    if (body->is_object() && Member(*body, "uris").is_array()) {
      for (const auto& u : Member(*body, "uris")) uris.push_back(u.get<std::string>());
    }
  }
  if (uris.empty()) return ApiError(400, "Missing required parameter: uris");
  if (static_cast<int>(uris.size()) > kMaxLibraryUris) return ApiError(400, "Too many ids requested");
  static const std::vector<std::string> kKinds = {"track",     "album", "episode",  "show",
                                                  "audiobook", "user",  "playlist", "artist"};
  std::vector<LibraryUri> out;
  for (const auto& uri : uris) {
    // In "spotify:track:abc" the colons are at 7 and 13, so the kind is the five characters from 8
    // and the id starts at 14.
    const auto first = uri.find(':');
    const auto second = first == std::string::npos ? std::string::npos : uri.find(':', first + 1);
    // The last condition refuses a URI that ends with its second colon and so has an empty id.
    if (uri.rfind("spotify:", 0) != 0 || second == std::string::npos || second + 1 >= uri.size()) {
      return ApiError(400, "Invalid uri: " + uri);
    }
    LibraryUri u{uri.substr(first + 1, second - first - 1), uri.substr(second + 1)};
    if (std::find(kKinds.begin(), kKinds.end(), u.kind) == kKinds.end()) {
      return ApiError(400, "Unsupported uri type: " + u.kind);
    }
    // User names are not base62 ids, so they are taken as given.
    if (u.kind != "user" && !IsBase62Id(u.id)) return ApiError(400, "Invalid base62 id");
    out.push_back(std::move(u));
  }
  return out;
}

// Names the scope needed to change an entry of this kind. Tracks, albums, shows, episodes and
// audiobooks share the last one.
std::string ScopeFor(const std::string& kind) {
  if (kind == "artist" || kind == "user") return "user-follow-modify";
  if (kind == "playlist") return "playlist-modify-public";
  return "user-library-modify";
}

// Users, episodes, shows and audiobooks are not looked up anywhere and count as known.
bool Known(const World& w, const LibraryUri& u) {
  if (u.kind == "track") return w.catalogue.FindTrack(u.id) != nullptr;
  if (u.kind == "album") return w.catalogue.FindAlbum(u.id) != nullptr;
  if (u.kind == "artist") return w.catalogue.FindArtist(u.id) != nullptr;
  if (u.kind == "playlist") return w.playlists.count(u.id) > 0;
  return true;
}

template <bool kSave>
HttpReply ChangeLibrary(World& w, const HttpRequest& r) {
  auto read = ReadLibraryUris(r, false);
  if (auto* error = std::get_if<HttpReply>(&read)) return *error;
  const auto& uris = std::get<std::vector<LibraryUri>>(read);
  // The whole request is checked before the first change, so a refusal leaves nothing half
  // applied. The scope comes before the existence test: a client without the right to change a
  // kind gets 403 whether or not the id exists.
  for (const auto& u : uris) {
    const std::string scope = ScopeFor(u.kind);
    // Either playlist scope is enough, without regard to whether the playlist is public.
    const bool granted =
        r.scopes.count(scope) > 0 || (u.kind == "playlist" && r.scopes.count("playlist-modify-private"));
    if (!granted) return ApiError(403, "Insufficient client scope");
    if (!Known(w, u)) return ApiError(404, "non existing id");
  }
  // Applied in reverse so that the first URI of the request ends up first in each list.
  for (auto it = uris.rbegin(); it != uris.rend(); ++it) {
    const auto& u = *it;
    if (u.kind == "track" || u.kind == "album") {
      auto& list = u.kind == "track" ? w.saved_tracks : w.saved_albums;
      if (kSave) {
        // Saving one by one still gives the request's order, because all entries get the same time
        // and the stable sort in SaveAll leaves them where they were inserted.
        SaveAll(list, {TimedId{u.id, std::nullopt}}, w.now);
      } else {
        RemoveAll(list, {TimedId{u.id, std::nullopt}});
      }
    } else if (u.kind == "artist") {
      auto& list = w.followed_artists;
      // Removed first in both cases: this prevents a duplicate and moves an artist who is followed
      // again to the front, unlike a saved track, which keeps its place.
      list.erase(std::remove(list.begin(), list.end(), u.id), list.end());
      if (kSave) list.insert(list.begin(), u.id);
    } else if (u.kind == "user") {
      if (kSave) {
        w.followed_users.insert(u.id);
      } else {
        w.followed_users.erase(u.id);
      }
    } else if (u.kind == "playlist") {
      auto& list = w.library_playlists;
      // Has to be read before the list changes, since the follower count below depends on the
      // earlier state.
      const bool present = w.InLibrary(u.id);
      if (kSave && !present) list.insert(list.begin(), u.id);
      if (!kSave) list.erase(std::remove(list.begin(), list.end(), u.id), list.end());
      // The count moves only on a real change. Saving an absent playlist adds 1 and removing a
      // present one subtracts 1; repeating either request leaves it alone.
      if (Playlist* p = w.FindPlaylist(u.id); p != nullptr && kSave != present) p->followers += kSave ? 1 : -1;
    } else {
      // Three kinds share one set, so the kind is part of the key, as in "show:" followed by the
      // id. LibraryContains must build the key the same way.
      const std::string key = u.kind + ":" + u.id;
      if (kSave) {
        w.saved_other.insert(key);
      } else {
        w.saved_other.erase(key);
      }
    }
  }
  return EmptyReply(200);
}

HttpReply LibraryContains(World& w, const HttpRequest& r) {
  auto read = ReadLibraryUris(r, true);
  if (auto* error = std::get_if<HttpReply>(&read)) return *error;
  Json out = Json::array();
  // The answers follow the order of the URIs. Nothing is checked against the catalogue, so an
  // unknown id yields false.
  for (const auto& u : std::get<std::vector<LibraryUri>>(read)) {
    bool saved = false;
    if (u.kind == "track") saved = Saved(w.saved_tracks, u.id);
    if (u.kind == "album") saved = Saved(w.saved_albums, u.id);
    if (u.kind == "artist") {
      saved = std::find(w.followed_artists.begin(), w.followed_artists.end(), u.id) != w.followed_artists.end();
    }
    if (u.kind == "user") saved = w.followed_users.count(u.id) > 0;
    if (u.kind == "playlist") saved = w.InLibrary(u.id);
    if (u.kind == "episode" || u.kind == "show" || u.kind == "audiobook")
      saved = w.saved_other.count(u.kind + ":" + u.id) > 0;
    out.push_back(saved);
  }
  return JsonReply(200, out);
}

// Pages by cursor: `after` names the last artist the client has seen, and the page starts behind
// it. With a, b, c, d followed, after=b and limit=1 return c, and the next link continues after c.
HttpReply GetFollowing(World& w, const HttpRequest& r) {
  if (r.Param("type").value_or("") != "artist") return ApiError(400, "type must be artist");
  auto page = ReadPage(r, 20, 50);
  if (auto* error = std::get_if<HttpReply>(&page)) return *error;
  const int limit = std::get<PageRequest>(page).limit;
  const auto& list = w.followed_artists;
  std::size_t begin = 0;
  const auto after = r.Param("after");
  if (after) {
    const auto it = std::find(list.begin(), list.end(), *after);
    // A cursor that is not in the list, for example an artist unfollowed in the meantime, starts
    // at the end and gives an empty page without a next link.
    begin = it == list.end() ? list.size() : static_cast<std::size_t>(it - list.begin()) + 1;
  }
  const std::size_t end = std::min(list.size(), begin + static_cast<std::size_t>(limit));
  Json items = Json::array();
  for (std::size_t i = begin; i < end; ++i) items.push_back(FullArtist(w, *w.catalogue.FindArtist(list[i])));
  const std::string base = Href(w, "me/following") + "?type=artist&limit=" + std::to_string(limit);
  const bool more = end < list.size();
  // ReadPage guarantees a limit of at least 1, so `end` is at least 1 whenever there is more, and
  // end - 1 is a valid index. On the last page the cursor and the next link are both null.
  const Json last = more ? Json(list[end - 1]) : Json(nullptr);
  return JsonReply(200, {{"artists",
                          {{"href", after ? base + "&after=" + *after : base},
                           {"limit", limit},
                           {"next", more ? Json(base + "&after=" + list[end - 1]) : Json(nullptr)},
                           {"cursors", {{"after", last}}},
                           {"total", static_cast<int>(list.size())},
                           {"items", items}}}});
}

// PUT/DELETE me/following (legacy): artists or users by id.
template <bool kFollow>
HttpReply ChangeFollowing(World& w, const HttpRequest& r) {
  const std::string type = r.Param("type").value_or("");
  if (type != "artist" && type != "user") return ApiError(400, "type must be artist or user");
  std::vector<std::string> ids;
  if (const auto q = r.Param("ids")) {
    ids = SplitComma(*q);
  } else {
    const auto body = BodyJson(r);
    if (!body) return ApiError(400, "Error parsing JSON.");
    if (body->is_object() && Member(*body, "ids").is_array())
      ids = Member(*body, "ids").get<std::vector<std::string>>();
  }
  if (ids.empty()) return ApiError(400, "Missing required parameter: ids");
  if (ids.size() > kMaxLegacyIds) return ApiError(400, "Too many ids requested");
  // Checks all ids before the first change. User ids pass without a check, as there is no
  // catalogue of users to compare them with.
  for (const auto& id : ids) {
    if (type == "artist" && !IsBase62Id(id)) return ApiError(400, "Invalid base62 id");
    if (type == "artist" && w.catalogue.FindArtist(id) == nullptr) return ApiError(404, "non existing id");
  }
  // Backwards, so that the first id of the request ends up at the front of followed_artists. For
  // users the order has no effect on the outcome.
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    if (type == "user") {
      if (kFollow) {
        w.followed_users.insert(*it);
      } else {
        w.followed_users.erase(*it);
      }
      continue;
    }
    auto& list = w.followed_artists;
    // Taking the artist out before inserting keeps each id in the list at most once; following
    // again moves the artist to the front.
    list.erase(std::remove(list.begin(), list.end(), *it), list.end());
    if (kFollow) list.insert(list.begin(), *it);
  }
  return EmptyReply(204);
}

HttpReply FollowingContains(World& w, const HttpRequest& r) {
  const std::string type = r.Param("type").value_or("");
  if (type != "artist" && type != "user") return ApiError(400, "type must be artist or user");
  const auto ids = SplitComma(r.Param("ids").value_or(""));
  if (ids.empty()) return ApiError(400, "Missing required parameter: ids");
  Json out = Json::array();
  // Ids are compared as plain text with what is followed, so a malformed or unknown id gives false
  // and not an error.
  for (const auto& id : ids) {
    const auto& list = w.followed_artists;
    out.push_back(type == "user" ? w.followed_users.count(id) > 0
                                 : std::find(list.begin(), list.end(), id) != list.end());
  }
  return JsonReply(200, out);
}

}  // namespace

// In the template arguments the first flag picks tracks over albums and the second saves rather
// than removes. The legacy changes and contains checks are limited to business applications, while
// the me/library routes and the plain lists are open to all.
void AddLibraryRoutes(std::vector<Route>& routes) {
  routes.push_back({"GET", "me/tracks", GetSavedTracks, kLibraryRead});
  routes.push_back({"PUT", "me/tracks", ChangeSaved<true, true>, kLibraryModify, Availability::Business});
  routes.push_back({"DELETE", "me/tracks", ChangeSaved<true, false>, kLibraryModify, Availability::Business});
  routes.push_back({"GET", "me/tracks/contains", ContainsSaved<true>, kLibraryRead, Availability::Business});
  routes.push_back({"GET", "me/albums", GetSavedAlbums, kLibraryRead});
  routes.push_back({"PUT", "me/albums", ChangeSaved<false, true>, kLibraryModify, Availability::Business});
  routes.push_back({"DELETE", "me/albums", ChangeSaved<false, false>, kLibraryModify, Availability::Business});
  routes.push_back({"GET", "me/albums/contains", ContainsSaved<false>, kLibraryRead, Availability::Business});
  // me/library checks the scope of each URI's kind itself.
  routes.push_back({"PUT", "me/library", ChangeLibrary<true>, {}});
  routes.push_back({"DELETE", "me/library", ChangeLibrary<false>, {}});
  // One of the two scopes is enough for any mix of kinds, since LibraryContains does no scope
  // check of its own.
  routes.push_back({"GET", "me/library/contains", LibraryContains, {"user-library-read", "user-follow-read"}});
  routes.push_back({"GET", "me/following", GetFollowing, kFollowRead});
  routes.push_back({"PUT", "me/following", ChangeFollowing<true>, kFollowModify, Availability::Business});
  routes.push_back({"DELETE", "me/following", ChangeFollowing<false>, kFollowModify, Availability::Business});
  routes.push_back({"GET", "me/following/contains", FollowingContains, kFollowRead, Availability::Business});
}

}  // namespace melko::emulator
