// GET me and the public user profile.
#include <algorithm>

#include "emulator/api.hpp"
#include "emulator/render.hpp"

namespace melko::emulator {
namespace {

HttpReply GetMe(World& w, const HttpRequest&) { return JsonReply(200, PrivateUser(w)); }

HttpReply GetUser(World& w, const HttpRequest& r) {
  const std::string& id = r.path_params[0];
  if (id != w.user_id() && UserDisplayName(w, id) == id) return ApiError(404, "No such user");
  return JsonReply(200, PublicUser(w, id));
}

// The user's top tracks: what they saved, in an order of its own (the listening history
// itself is not modelled).
HttpReply GetTopTracks(World& w, const HttpRequest& r) {
  auto page = ReadPage(r, 20, 50);
  if (auto* error = std::get_if<HttpReply>(&page)) return *error;
  const auto& p = std::get<PageRequest>(page);
  std::vector<std::string> ids;
  for (const auto& e : w.saved_tracks) ids.push_back(e.id);
  std::stable_sort(ids.begin(), ids.end(),
                   [](const std::string& a, const std::string& b) { return StableHash(a) < StableHash(b); });
  const auto [begin, end] = Window(ids.size(), p);
  Json items = Json::array();
  for (std::size_t i = begin; i < end; ++i) items.push_back(FullTrack(w, *w.catalogue.FindTrack(ids[i])));
  return JsonReply(200, Paging(w, "me/top/tracks", std::move(items), p.limit, p.offset, static_cast<int>(ids.size())));
}

}  // namespace

void AddUserRoutes(std::vector<Route>& routes) {
  routes.push_back({"GET", "me", GetMe, {}});
  routes.push_back({"GET", "me/top/tracks", GetTopTracks, {"user-top-read"}});
  routes.push_back({"GET", "users/{}", GetUser, {}, Availability::Business});
}

}  // namespace melko::emulator
