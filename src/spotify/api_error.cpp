/*
 * Turns a failed HTTP answer into an Error with text for the user. DecodeApiError reads the wait
 * from the headers first, then looks for an "error" object in the JSON body and takes its message
 * and reason. Each outcome, decoded or not, ends in one closure that adds the 429 advice, escapes
 * the text and attaches status, wait and reason. The helpers keep no state, so calls do not depend
 * on one another.
 */
#include "spotify/api_error.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "base/escape.hpp"

namespace melko::spotify {
namespace {

// One day in seconds; it caps a wait given as a figure as well as one given as a date.
constexpr long kLongestRetryAfter = 24L * 60 * 60;

// An HTTP date in its one current form, "Sun, 06 Nov 1994 08:49:37 GMT", as Unix seconds.
std::optional<std::int64_t> HttpDateSeconds(const std::string& text) {
  static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char weekday[4] = {}, month[4] = {}, zone[4] = {};
  int day = 0, year = 0, hour = 0, minute = 0, second = 0, used = 0;
  // The widths keep each word within its four-byte array. %n is not counted in the result, so a
  // full match gives 8, and comparing `used` with the size refuses text after the zone.
  if (std::sscanf(text.c_str(), "%3s, %2d %3s %4d %2d:%2d:%2d %3s%n", weekday, &day, month, &year, &hour, &minute,
                  &second, zone, &used) != 8 ||
      static_cast<std::size_t>(used) != text.size() || std::string_view(zone) != "GMT") {
    return std::nullopt;
  }
  const auto m = std::find(kMonths.begin(), kMonths.end(), std::string_view(month));
  // Second 60 is let through for a leap second.
  if (m == kMonths.end() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(m - kMonths.begin() + 1)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  // Refuses days the month does not have, such as 30 Feb.
  if (!date.ok()) return std::nullopt;
  const auto days = std::chrono::sys_days(date).time_since_epoch().count();
  // For the date in the comment above: 9075 days * 86400 + 8 * 3600 + 49 * 60 + 37 = 784111777.
  return static_cast<std::int64_t>(days) * 86400 + hour * 3600 + minute * 60 + second;
}

// Seconds to wait: a figure, or an HTTP date counted from the answer's own Date (so a wrong
// local clock does not matter), else from now.
std::optional<int> RetryAfter(const HttpResponse& response) {
  auto it = response.headers.find("retry-after");
  if (it == response.headers.end()) return std::nullopt;
  char* end = nullptr;
  long v = std::strtol(it->second.c_str(), &end, 10);
  // strtol leaves `end` at the start when it finds no number, so the value is then tried as a
  // date.
  if (end == it->second.c_str()) {
    const auto until = HttpDateSeconds(it->second);
    if (!until) return std::nullopt;
    std::optional<std::int64_t> now;
    if (auto date = response.headers.find("date"); date != response.headers.end()) now = HttpDateSeconds(date->second);
    if (!now) {
      now =
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    }
    // With a Date of 08:49:37 and a retry time of 08:50:07 the same day this gives 30; a time
    // already past gives 0, not a negative wait.
    v = static_cast<long>(std::clamp<std::int64_t>(*until - *now, 0, kLongestRetryAfter));
  }
  // Only a figure can be negative here; it counts as no wait given.
  if (v < 0) return std::nullopt;
  // Past a day the figure means nothing to a user, and past INT_MAX it would not fit.
  return static_cast<int>(std::min(v, kLongestRetryAfter));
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
  // text[cut] is the first byte left out. If byte 300 continues a character that began at 299, the
  // cut moves to 299 and the whole character goes.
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
    // A status not listed still gets a text, such as "HTTP 418".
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
    // Added before the escaping below, and while `reason` still holds its text, which is moved
    // into the error at the end.
    if (status == 429) text += RateLimitAdvice(retry_after, reason);
    Error e(EscapeControls(text));
    e.set_http_status(status).set_retry_after(retry_after).set_reason(std::move(reason));
    return e;
  };
  if (response.body.empty()) {
    return finish("spotify: HTTP " + std::to_string(status) + ": " + StatusText(status) + " (body empty)", "");
  }
  // With exceptions off, a malformed body gives a discarded value instead of throwing, so an HTML
  // error page ends in the quoted fallback.
  const auto body = nlohmann::json::parse(response.body, nullptr, false);
  const nlohmann::json* error = nullptr;
  if (!body.is_discarded() && body.is_object()) {
    auto it = body.find("error");
    // Points into `body`, which must outlive it. An "error" that is a plain string leaves this
    // null, and the body is quoted instead.
    if (it != body.end() && it->is_object()) error = &*it;
  }
  if (error == nullptr) {
    return finish("spotify: couldn't decode error: (" + std::to_string(status) + ") [" + QuoteBody(response.body) + "]",
                  "");
  }
  std::string reason;
  // The type is checked first because get would throw on a number or null.
  if (auto r = error->find("reason"); r != error->end() && r->is_string()) reason = r->get<std::string>();
  std::string message;
  if (auto m = error->find("message"); m != error->end() && m->is_string()) {
    message = QuoteBody(m->get_ref<const std::string&>());
  }
  // Reached when the message is missing, not a string or empty; a reason found above is still
  // kept.
  if (message.empty()) {
    message = "spotify: HTTP " + std::to_string(status) + ": " + StatusText(status) + " (no error message)";
  }
  return finish(std::move(message), std::move(reason));
}

}  // namespace melko::spotify
