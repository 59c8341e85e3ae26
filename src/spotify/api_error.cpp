#include "spotify/api_error.hpp"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "base/escape.hpp"

namespace melko::spotify {
namespace {

std::optional<int> RetryAfter(const HttpResponse& response) {
  auto it = response.headers.find("retry-after");
  if (it == response.headers.end()) return std::nullopt;
  char* end = nullptr;
  const long v = std::strtol(it->second.c_str(), &end, 10);
  if (end == it->second.c_str() || v < 0) return std::nullopt;
  return static_cast<int>(v);
}

// What a user can do about a 429.
std::string RateLimitAdvice(const std::optional<int>& retry_after, const std::string& reason) {
  const std::string wait = retry_after ? "try again in " + std::to_string(*retry_after) + " s" : "try again later";
  if (reason == "QUOTA_EXCEEDED") return " (this application's request quota is used up; " + wait + ")";
  return " (too many requests; " + wait + ")";
}

}  // namespace

std::string QuoteBody(std::string_view text) {
  if (text.size() <= kQuotedBodyLimit) return std::string(text);
  std::size_t cut = kQuotedBodyLimit;
  // Back up over UTF-8 continuation bytes so no character is split.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "… (" + std::to_string(text.size()) + " bytes)";
}

std::string StatusText(int status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 413:
      return "Request Entity Too Large";
    case 414:
      return "Request URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "HTTP " + std::to_string(status);
  }
}

Error DecodeApiError(const HttpResponse& response) {
  const int status = response.status;
  const std::optional<int> retry_after = RetryAfter(response);
  // The text comes from the service and goes to the user's terminal: its controls are shown,
  // never sent.
  auto finish = [&](std::string text, std::string reason) {
    if (status == 429) text += RateLimitAdvice(retry_after, reason);
    Error e(EscapeControls(text));
    e.set_http_status(status).set_retry_after(retry_after).set_reason(std::move(reason));
    return e;
  };
  if (response.body.empty()) {
    return finish("spotify: HTTP " + std::to_string(status) + ": " + StatusText(status) + " (body empty)", "");
  }
  const auto body = nlohmann::json::parse(response.body, nullptr, false);
  const nlohmann::json* error = nullptr;
  if (!body.is_discarded() && body.is_object()) {
    auto it = body.find("error");
    if (it != body.end() && it->is_object()) error = &*it;
  }
  if (error == nullptr) {
    return finish("spotify: couldn't decode error: (" + std::to_string(status) + ") [" + QuoteBody(response.body) + "]",
                  "");
  }
  std::string reason;
  if (auto r = error->find("reason"); r != error->end() && r->is_string()) reason = r->get<std::string>();
  std::string message;
  if (auto m = error->find("message"); m != error->end() && m->is_string()) {
    message = QuoteBody(m->get_ref<const std::string&>());
  }
  if (message.empty()) {
    message = "spotify: HTTP " + std::to_string(status) + ": " + StatusText(status) + " (no error message)";
  }
  return finish(std::move(message), std::move(reason));
}

}  // namespace melko::spotify
