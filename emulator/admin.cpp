// The admin endpoints under /_emulator/: the in-process API for a separate process.
#include "emulator/emulator_impl.hpp"

namespace melko::emulator {
namespace {

using Json = nlohmann::json;

HttpReply AdminError(int status, const std::string& message) { return JsonReply(status, {{"error", message}}); }

// A missing or blank body counts as an empty object, so endpoints with optional settings can be
// called without one and fall back to their defaults.
Json BodyOrEmpty(const HttpRequest& r) {
  if (r.body.find_first_not_of(" \t\r\n") == std::string::npos) return Json::object();
  return Json::parse(r.body);  // a parse error is answered by the caller's catch
}

// Keys that are absent keep the defaults. A value of the wrong type throws, and ServeAdmin turns
// that into a 400.
Fault FaultFromJson(const Json& j) {
  Fault f;
  f.status = j.value("status", f.status);
  if (j.contains("body") && !j["body"].is_null()) {
    // A string is used as it stands, so a test can send a body that is not JSON; any other value
    // is written out as JSON. A null counts as no body.
    f.body = j["body"].is_string() ? j["body"].get<std::string>() : j["body"].dump();
  }
  if (j.contains("headers")) f.headers = j["headers"].get<std::map<std::string, std::string>>();
  // Written after headers, so it wins over a Retry-After given there; a retry_after of 5 becomes
  // the header value "5".
  if (j.contains("retry_after")) f.headers["Retry-After"] = std::to_string(j["retry_after"].get<int>());
  f.delay = std::chrono::milliseconds(j.value("delay_ms", 0));
  f.drop_connection = j.value("drop_connection", false);
  f.malformed_body = j.value("malformed_body", false);
  f.pass_through = j.value("pass_through", false);
  return f;
}

// Query keys appear once in the object: when a key repeats, the first value met is kept and the
// others are skipped.
Json LoggedJson(const LoggedRequest& e) {
  Json query = Json::object();
  for (const auto& [k, v] : e.query) {
    if (!query.contains(k)) query[k] = v;
  }
  return {{"method", e.method},
          {"path", e.path},
          {"query", query},
          {"raw_query", e.raw_query},
          {"headers", e.headers},
          {"body", e.body},
          {"time", FormatRfc3339(e.time, Zone::Utc)},
          {"status", e.status}};
}

// Matches the name after the prefix together with the method, so a known name with the wrong
// method ends in the 404 at the bottom. The path must be at least as long as the prefix, or substr
// throws an exception that ServeAdmin does not catch.
HttpReply Dispatch(Emulator& e, const HttpRequest& r) {
  const std::string what = r.path.substr(std::string("/_emulator/").size());
  const std::string& m = r.method;
  if (what == "health" && m == "GET") {
    return JsonReply(200, {{"ok", true}, {"profile", ProfileName(e.options().profile)}, {"base_url", e.BaseUrl()}});
  }
  if (what == "requests" && m == "GET") {
    // Without a path parameter the prefix is empty, which every logged path starts with, so the
    // whole log is returned.
    const std::string prefix = r.Param("path").value_or("");
    Json list = Json::array();
    for (const auto& entry : e.Requests()) {
      if (entry.path.rfind(prefix, 0) == 0) list.push_back(LoggedJson(entry));
    }
    return JsonReply(200, {{"requests", list}});
  }
  if (what == "requests" && m == "DELETE") {
    e.ClearRequests();
    return EmptyReply(204);
  }
  if (what == "setup" && m == "POST") {
    // A setup that does not fit the type throws and is answered by ServeAdmin; one that converts
    // but is turned down by Apply gets its 400 here.
    const WorldSetup setup = BodyOrEmpty(r).get<WorldSetup>();
    auto applied = e.Apply(setup);
    if (!applied) return AdminError(400, applied.error().message());
    return JsonReply(200, *applied);
  }
  if (what == "seed" && m == "POST") {
    std::string name = r.Param("name").value_or("");
    // The body is read only when the query gives no name, so the query wins if both are present.
    if (name.empty()) name = BodyOrEmpty(r).value("name", "");
    if (auto seeded = e.ApplySeed(name); !seeded) return AdminError(400, seeded.error().message());
    return EmptyReply(204);
  }
  if (what == "state" && m == "GET") return JsonReply(200, e.StateJson());
  if (what == "faults" && m == "POST") {
    const Json j = BodyOrEmpty(r);
    FaultRule rule;
    rule.method = j.value("method", "*");
    rule.path = j.value("path", "");
    if (rule.path.empty()) return AdminError(400, "a fault needs a path");
    // Two forms are accepted: a "faults" list, added as one rule, or a single fault written
    // directly in the body with an optional count. The count is read only in the second form.
    if (j.contains("faults")) {
      // The whole list is converted before AddFaults runs, so a bad entry throws with none of them
      // added.
      for (const auto& f : j["faults"]) rule.faults.push_back(FaultFromJson(f));
      e.AddFaults(std::move(rule));
    } else {
      e.AddFault(rule.method, rule.path, FaultFromJson(j), j.value("count", 1LL));
    }
    return JsonReply(200, {{"pending", e.PendingFaults()}});
  }
  if (what == "faults" && m == "GET") return JsonReply(200, {{"pending", e.PendingFaults()}});
  if (what == "faults" && m == "DELETE") {
    e.ClearFaults();
    return EmptyReply(204);
  }
  if (what == "tokens" && m == "POST") {
    const Json j = BodyOrEmpty(r);
    // The same lifetime goes to IssueTokens and into expires_in, so the answer agrees with what
    // was asked for.
    const auto lifetime = std::chrono::seconds(j.value("lifetime_s", 3600));
    const auto tokens = e.IssueTokens(lifetime);
    return JsonReply(200, {{"access_token", tokens.access_token},
                           {"refresh_token", tokens.refresh_token},
                           {"token_type", "Bearer"},
                           {"expires_in", lifetime.count()}});
  }
  if (what == "revoke" && m == "POST") {
    e.RevokeRefreshTokens();
    return EmptyReply(204);
  }
  if (what == "rotate-refresh-tokens" && m == "POST") {
    // An empty body switches rotation on; switching it off takes an explicit false.
    const bool enabled = BodyOrEmpty(r).value("enabled", true);
    e.RotateRefreshTokens(enabled);
    return JsonReply(200, {{"enabled", enabled}});
  }
  if (what == "clock" && m == "POST") {
    // The type of the default sets the type that is read. 30 days are 2,592,000,000 ms, more than
    // a 32-bit int holds, hence 0LL.
    e.AdvanceClock(std::chrono::milliseconds(BodyOrEmpty(r).value("advance_ms", 0LL)));
    return JsonReply(200, {{"now", FormatRfc3339(e.Now(), Zone::Utc)}});
  }
  if (what == "clock" && m == "GET") return JsonReply(200, {{"now", FormatRfc3339(e.Now(), Zone::Utc)}});
  if (what == "images" && m == "POST") {
    const std::string mode = BodyOrEmpty(r).value("mode", "real");
    if (!e.ServeImages(mode)) return AdminError(400, "images: mode is real, broken or huge, not " + mode);
    return JsonReply(200, {{"mode", mode}});
  }
  if (what == "connections" && m == "GET") return JsonReply(200, {{"opened", e.ConnectionsOpened()}});
  if (what == "catalogue" && m == "GET") {
    const Catalogue& c = e.catalogue();
    // Lists ids only, in the order the catalogue holds them.
    Json tracks = Json::array(), albums = Json::array(), artists = Json::array(), playlists = Json::array();
    for (const auto& t : c.tracks()) tracks.push_back(t.id);
    for (const auto& a : c.albums()) albums.push_back(a.id);
    for (const auto& a : c.artists()) artists.push_back(a.id);
    for (const auto& p : c.playlists()) playlists.push_back(p.id);
    return JsonReply(200, {{"tracks", tracks}, {"albums", albums}, {"artists", artists}, {"playlists", playlists}});
  }
  if (what == "genres" && m == "GET") {
    // For measuring how well a radio stays near its seed: the genres and each one's
    // neighbours, every artist's genres and every track's artists.
    const Catalogue& c = e.catalogue();
    // Objects rather than arrays, so a caller can look up an artist or track by id and a genre by
    // name.
    Json artists = Json::object(), tracks = Json::object(), neighbours = Json::object();
    for (const auto& g : c.genres()) neighbours[g] = c.Neighbours(g);
    for (const auto& a : c.artists()) artists[a.id] = a.genres;
    for (const auto& t : c.tracks()) tracks[t.id] = t.artist_ids;
    return JsonReply(200,
                     {{"genres", c.genres()}, {"neighbours", neighbours}, {"artists", artists}, {"tracks", tracks}});
  }
  return AdminError(404, "no admin endpoint " + m + " " + r.path);
}

}  // namespace

// Bad JSON, whether it fails to parse or has a value of the wrong type, becomes a 400 with the
// library's message. Other exceptions pass through to the caller.
HttpReply ServeAdmin(Emulator& emulator, const HttpRequest& request) {
  try {
    return Dispatch(emulator, request);
  } catch (const nlohmann::json::exception& e) {
    return AdminError(400, std::string("bad JSON: ") + e.what());
  }
}

}  // namespace melko::emulator
