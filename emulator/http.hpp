// The emulator's own view of an HTTP exchange, independent of the server library, and the
// helpers every endpoint uses to read parameters and build Spotify-shaped answers.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/url.hpp"

namespace melko::emulator {

struct HttpRequest {
  std::string method;
  std::string path;       // decoded
  std::string raw_query;  // without "?"
  std::multimap<std::string, std::string> query;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::vector<std::string> path_params;  // the {id} pieces of the matched route, in order
  std::set<std::string> scopes;          // granted to the request's access token

  bool HasParam(const std::string& name) const { return query.count(name) > 0; }
  // The first value of a query parameter, or nullopt.
  std::optional<std::string> Param(const std::string& name) const;
  std::string Header(const std::string& lower_name) const;
};

struct HttpReply {
  int status = 200;
  std::string body;
  std::string content_type;  // empty when there is no body
  std::vector<std::pair<std::string, std::string>> headers;
};

// Answers.
HttpReply JsonReply(int status, const nlohmann::json& body);
HttpReply EmptyReply(int status);  // no body at all (204, or a bodiless error)
// {"error":{"status":..,"message":..[,"reason":..]}}
HttpReply ApiError(int status, const std::string& message, const std::string& reason = "");
nlohmann::json ApiErrorBody(int status, const std::string& message, const std::string& reason = "");
// "Player command failed: <what>" with its reason.
HttpReply PlayerError(int status, const std::string& what, const std::string& reason);
// {"error":..,"error_description":..} of the accounts service.
HttpReply OAuthError(int status, const std::string& error, const std::string& description);
HttpReply HtmlReply(int status, const std::string& title, const std::string& text);
HttpReply Redirect(const std::string& location);

// Text helpers.
std::string UrlDecode(const std::string& text, bool plus_is_space);
using melko::UrlEncode;
std::multimap<std::string, std::string> ParseQuery(const std::string& text);
std::vector<std::string> SplitComma(const std::string& text);  // empty pieces dropped
std::string JoinComma(const std::vector<std::string>& pieces);
std::string ToLower(std::string text);
std::string Base64Encode(const std::string& bytes, bool url_safe_no_padding);
std::optional<std::string> Base64Decode(const std::string& text);
// A whole decimal integer (optional sign), nothing else.
std::optional<long long> ParseInteger(const std::string& text);

}  // namespace melko::emulator
