/*
 * Turns request text into values and values into replies. On the way in, ParseQuery cuts a query
 * string at '&' and the first '=' and decodes the halves with UrlDecode; Param and Header look
 * values up. On the way out, PlayerError goes through ApiError, which hands the result of
 * ApiErrorBody to JsonReply for serialising. The functions share no mutable state, so they need no
 * order of calls. Base64Decode and ParseInteger answer nullopt to malformed input, while UrlDecode
 * copies a malformed escape through as it stands.
 */
#include "emulator/http.hpp"

#include <cctype>
#include <charconv>

namespace melko::emulator {
namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for a character that is no hex digit, which lets UrlDecode tell a real escape from a
// stray percent sign.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each input character is looked at once, so the ampersands written here are not escaped a second
// time.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> HttpRequest::Param(const std::string& name) const {
  const auto it = query.find(name);
  // A parameter sent without a value still counts as present: ParseQuery stores an empty string
  // for both "a" and "a=".
  if (it == query.end()) return std::nullopt;
  return it->second;
}

std::string HttpRequest::Header(const std::string& lower_name) const {
  // The lookup is case-sensitive, so the name must come in lower case. A missing header and an
  // empty one look the same to the caller.
  const auto it = headers.find(lower_name);
  return it == headers.end() ? std::string() : it->second;
}

HttpReply JsonReply(int status, const nlohmann::json& body) {
  HttpReply r;
  r.status = status;
  // The replace handler puts U+FFFD where a string holds invalid UTF-8; the default handler would
  // throw. The -1 keeps the JSON on one line.
  r.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  r.content_type = kJsonType;
  return r;
}

HttpReply EmptyReply(int status) {
  HttpReply r;
  r.status = status;
  return r;
}

nlohmann::json ApiErrorBody(int status, const std::string& message, const std::string& reason) {
  nlohmann::json error = {{"status", status}, {"message", message}};
  if (!reason.empty()) error["reason"] = reason;
  // nlohmann reads a list of pairs that start with a string as an object, so this is
  // {"error":{...}} and not an array.
  return {{"error", error}};
}

HttpReply ApiError(int status, const std::string& message, const std::string& reason) {
  return JsonReply(status, ApiErrorBody(status, message, reason));
}

HttpReply PlayerError(int status, const std::string& what, const std::string& reason) {
  return ApiError(status, "Player command failed: " + what, reason);
}

HttpReply OAuthError(int status, const std::string& error, const std::string& description) {
  return JsonReply(status, {{"error", error}, {"error_description", description}});
}

HttpReply HtmlReply(int status, const std::string& title, const std::string& text) {
  HttpReply r;
  r.status = status;
  r.content_type = "text/html; charset=utf-8";
  r.body = "<!DOCTYPE html>\n<html><head><title>" + HtmlEscape(title) + "</title></head><body><p>" + HtmlEscape(text) +
           "</p></body></html>\n";
  return r;
}

HttpReply Redirect(const std::string& location) {
  HttpReply r;
  r.status = 302;
  r.headers.emplace_back("Location", location);
  return r;
}

std::string UrlDecode(const std::string& text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Both digits have to lie inside the text: in "%4" the percent sign falls through and is
    // copied.
    if (c == '%' && i + 2 < text.size()) {
      const int hi = HexValue(text[i + 1]);
      const int lo = HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // "%2B" gives 2 * 16 + 11 = 43, a plus sign; the continue keeps it from becoming a space
        // below.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += (c == '+' && plus_is_space) ? ' ' : c;
  }
  return out;
}

std::multimap<std::string, std::string> ParseQuery(const std::string& text) {
  std::multimap<std::string, std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    // Cut before decoding, so that an escaped "%26" or "%3D" stays part of the name or value.
    const std::string piece = text.substr(start, end - start);
    if (!piece.empty()) {
      const std::size_t eq = piece.find('=');
      if (eq == std::string::npos) {
        out.emplace(UrlDecode(piece, true), "");
      } else {
        out.emplace(UrlDecode(piece.substr(0, eq), true), UrlDecode(piece.substr(eq + 1), true));
      }
    }
    start = end + 1;
  }
  return out;
}

std::vector<std::string> SplitComma(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string piece = text.substr(start, end - start);
    while (!piece.empty() && piece.front() == ' ') piece.erase(piece.begin());
    while (!piece.empty() && piece.back() == ' ') piece.pop_back();
    if (!piece.empty()) out.push_back(std::move(piece));
    start = end + 1;
  }
  return out;
}

std::string JoinComma(const std::vector<std::string>& pieces) {
  std::string out;
  for (const auto& p : pieces) {
    if (!out.empty()) out += ',';
    out += p;
  }
  return out;
}

std::string ToLower(std::string text) {
  // tolower is undefined for negative values, which a plain char above 127 can have; hence the
  // cast.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Base64Encode(const std::string& bytes, bool url_safe_no_padding) {
  std::string out;
  std::size_t i = 0;
  while (i + 2 < bytes.size()) {
    // Three bytes make four 6-bit indexes: "Man" is 0x4D616E, cut into 19, 22, 5 and 46, which
    // gives "TWFu".
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
    i += 3;
  }
  // One or two bytes can be left over; their missing bits count as zero: "M" gives "TQ==" and "Ma"
  // gives "TWE=".
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += rest == 2 ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  if (url_safe_no_padding) {
    while (!out.empty() && out.back() == '=') out.pop_back();
    for (char& c : out) {
      if (c == '+') c = '-';
      if (c == '/') c = '_';
    }
  }
  return out;
}

std::optional<std::string> Base64Decode(const std::string& text) {
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  std::size_t padding = 0;
  for (char c : text) {
    if (c == '=') {
      ++padding;
      continue;
    }
    // Once padding has begun, nothing but more padding may follow.
    if (padding > 0) return std::nullopt;
    int v;
    if (c >= 'A' && c <= 'Z') {
      v = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      v = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      v = c - '0' + 52;
    } else if (c == '+' || c == '-') {
      v = 62;
    } else if (c == '/' || c == '_') {
      v = 63;
    } else {
      return std::nullopt;
    }
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // Takes the oldest eight pending bits: "TQ" gives 19 * 64 + 16 = 1232 with 12 bits, and 1232
      // >> 4 is 77, "M". The four bits left at the end are dropped.
      out += static_cast<char>((buffer >> bits) & 0xff);
    }
  }
  if (padding > 2) return std::nullopt;
  return out;
}

std::optional<long long> ParseInteger(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over here.
  if (*begin == '+') ++begin;
  long long value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  // Out-of-range numbers set ec, and trailing text as in "12a" leaves ptr short of the end; both
  // are refused.
  if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
  return value;
}

}  // namespace melko::emulator
