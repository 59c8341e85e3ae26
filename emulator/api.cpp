/*
 * Turns an API request into a reply and provides the helpers that endpoint handlers read their
 * input with. ServeApi cuts the path into pieces with Split, tries them against each pattern with
 * Match, and stores the pieces caught by {} in the request together with the token's scopes, so a
 * handler finds both ready. Refusals travel as ordinary HttpReply values at each step, and the
 * first one ends the request. The mutable state sits in the World passed in; the functions here
 * keep only constants of their own.
 */
#include "emulator/api.hpp"

#include <algorithm>

namespace melko::emulator {
namespace {

// Empty pieces are dropped, so "/albums//x/" gives {"albums", "x"} and a trailing slash does not
// change which route matches.
std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) pieces.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// Matches `pieces` against a route pattern; fills the {} pieces into `params`.
bool Match(const std::string& pattern, const std::vector<std::string>& pieces, std::vector<std::string>& params) {
  const auto want = Split(pattern);
  if (want.size() != pieces.size()) return false;
  // Collected apart from `params`, so a pattern that fails halfway leaves the caller's vector
  // untouched.
  std::vector<std::string> found;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i] == "{}") {
      found.push_back(pieces[i]);
    } else if (want[i] != pieces[i]) {
      return false;
    }
  }
  params = std::move(found);
  return true;
}

HttpReply Unauthorized(const std::string& message) {
  HttpReply r = ApiError(401, message);
  r.headers.emplace_back("WWW-Authenticate",
                         "Bearer realm=\"spotify\", error=\"invalid_token\", error_description=\"" + message + "\"");
  return r;
}

// nullopt when the token is good, else the answer.
std::optional<HttpReply> CheckToken(const World& w, const HttpRequest& r, const AccessToken** token) {
  const std::string header = r.Header("authorization");
  if (header.empty()) return Unauthorized("No token provided");
  // "Bearer x" has 8 characters, the shortest header with a token; the scheme is compared without
  // regard to case.
  if (header.size() < 8 || ToLower(header.substr(0, 7)) != "bearer ") {
    return ApiError(400, "Only valid bearer authentication supported");
  }
  const std::string value = header.substr(7);
  const auto it = w.access_tokens.find(value);
  if (it == w.access_tokens.end()) return Unauthorized("Invalid access token");
  // A token is already expired at the exact moment `expires`.
  if (!(w.now < it->second.expires)) return Unauthorized("The access token expired");
  *token = &it->second;
  return std::nullopt;
}

}  // namespace

std::vector<Route> AllRoutes() {
  std::vector<Route> routes;
  AddUserRoutes(routes);
  AddPlayerRoutes(routes);
  AddLibraryRoutes(routes);
  AddPlaylistRoutes(routes);
  AddCatalogueRoutes(routes);
  return routes;
}

HttpReply ServeApi(World& w, const std::vector<Route>& routes, HttpRequest request) {
  static const std::string kPrefix = "/v1/";
  if (request.path.rfind(kPrefix, 0) != 0) return ApiError(404, "Service not found");
  const auto pieces = Split(request.path.substr(kPrefix.size()));
  const Route* found = nullptr;
  bool path_known = false;
  for (const auto& route : routes) {
    std::vector<std::string> params;
    if (!Match(route.pattern, pieces, params)) continue;
    // Remembers that the path exists under some method, which later separates 405 from 404. The
    // loop goes on because GET and PUT of one pattern are separate routes.
    path_known = true;
    if (route.method == request.method) {
      found = &route;
      request.path_params = std::move(params);
      break;
    }
  }
  if (found == nullptr) {
    return path_known ? ApiError(405, "Method not allowed") : ApiError(404, "Service not found");
  }
  const AccessToken* token = nullptr;
  if (auto refused = CheckToken(w, request, &token)) return *refused;
  request.scopes = token->scopes;
  // Comes before the scope check, so a personal application gets the same refusal whatever its
  // token was granted.
  if (!w.business()) {
    if (found->availability == Availability::Business) return ApiError(403, "Forbidden");
    if (found->availability == Availability::BusinessOrGone) return EmptyReply(404);
  }
  if (!found->scopes.empty()) {
    const bool granted = std::any_of(found->scopes.begin(), found->scopes.end(),
                                     [&](const std::string& s) { return token->scopes.count(s) > 0; });
    if (!granted) return ApiError(403, "Insufficient client scope");
  }
  return found->handler(w, request);
}

PageOrError ReadPage(const HttpRequest& r, int default_limit, int max_limit, int max_offset) {
  PageRequest page;
  page.limit = default_limit;
  if (const auto text = r.Param("limit")) {
    const auto v = ParseInteger(*text);
    if (!v || *v < 1 || *v > max_limit) return ApiError(400, "Invalid limit");
    page.limit = static_cast<int>(*v);
  }
  if (const auto text = r.Param("offset")) {
    const auto v = ParseInteger(*text);
    if (!v || *v < 0 || *v > max_offset) return ApiError(400, "Invalid offset");
    page.offset = static_cast<int>(*v);
  }
  return page;
}

// The reference points into `object` or to the static null, so `object` must outlive it.
const nlohmann::json& Member(const nlohmann::json& object, const std::string& key) {
  static const nlohmann::json kNull;
  if (!object.is_object()) return kNull;
  const auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

std::optional<nlohmann::json> BodyJson(const HttpRequest& r) {
  if (r.body.find_first_not_of(" \t\r\n") == std::string::npos) return nlohmann::json(nullptr);
  // The false turns off exceptions: malformed text gives a discarded value instead.
  auto parsed = nlohmann::json::parse(r.body, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

// With size 45, offset 40 and limit 20 this gives {40, 45}; offset 60 gives {45, 45}, an empty
// page. Offset and limit must not be negative, which ReadPage ensures.
std::pair<std::size_t, std::size_t> Window(std::size_t size, const PageRequest& page) {
  const std::size_t begin = std::min(size, static_cast<std::size_t>(page.offset));
  const std::size_t end = std::min(size, begin + static_cast<std::size_t>(page.limit));
  return {begin, end};
}

// "spotify:track:abc" with kind "track" gives "abc". The rest is returned as it stands, without a
// check of its form.
std::optional<std::string> IdOfUri(const std::string& uri, const std::string& kind) {
  const std::string prefix = "spotify:" + kind + ":";
  if (uri.rfind(prefix, 0) != 0) return std::nullopt;
  return uri.substr(prefix.size());
}

}  // namespace melko::emulator
