// GET me and the public user profile.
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

}  // namespace

void AddUserRoutes(std::vector<Route>& routes) {
  routes.push_back({"GET", "me", GetMe, {}});
  routes.push_back({"GET", "users/{}", GetUser, {}, Availability::Business});
}

}  // namespace melko::emulator
