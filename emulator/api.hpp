// The Web API's route table and what every endpoint shares: token checks, profile rules,
// parameter readers. Each api_*.cpp adds the routes of one area.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "emulator/http.hpp"
#include "emulator/world.hpp"

namespace melko::emulator {

using Handler = std::function<HttpReply(World&, const HttpRequest&)>;

enum class Availability {
  All,
  Business,        // replaced for personal applications: 403 "Forbidden"
  BusinessOrGone,  // removed for personal applications: 404 without a body
};

struct Route {
  std::string method;
  std::string pattern;  // below /v1/, with {} for one path piece: "albums/{}/tracks"
  Handler handler;
  std::vector<std::string> scopes;  // any one of them is enough; empty: none needed
  Availability availability = Availability::All;
};

std::vector<Route> AllRoutes();
void AddUserRoutes(std::vector<Route>& routes);
void AddPlayerRoutes(std::vector<Route>& routes);
void AddLibraryRoutes(std::vector<Route>& routes);
void AddPlaylistRoutes(std::vector<Route>& routes);
void AddCatalogueRoutes(std::vector<Route>& routes);

// Answers one /v1/ request: route lookup, token, profile, scope, then the handler.
HttpReply ServeApi(World& w, const std::vector<Route>& routes, HttpRequest request);

// A limit/offset pair read from the query, or the error answer to send.
struct PageRequest {
  int limit = 20;
  int offset = 0;
};
using PageOrError = std::variant<PageRequest, HttpReply>;
PageOrError ReadPage(const HttpRequest& r, int default_limit, int max_limit, int max_offset = 100000);

// A member of a JSON object, or null when it is absent (or `object` is no object). Unlike
// operator[] on a const value, never undefined behaviour.
const nlohmann::json& Member(const nlohmann::json& object, const std::string& key);

// The body as JSON: null when empty, nullopt when it is not JSON.
std::optional<nlohmann::json> BodyJson(const HttpRequest& r);

// Paging items of a vector: returns [offset, end) clamped.
std::pair<std::size_t, std::size_t> Window(std::size_t size, const PageRequest& page);

// Ids from "spotify:<kind>:<id>" URIs; fails on another kind.
std::optional<std::string> IdOfUri(const std::string& uri, const std::string& kind);

}  // namespace melko::emulator
