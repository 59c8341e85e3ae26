/*
 * Turns a token into the JSON text of its file and back, and tells whether its access token can
 * still be used. Decoding parses the text, copies the members it knows, converts the expiry and
 * last of all checks the values for control characters. Its failures come back as Error values
 * that begin with the file's name, so the caller gets either a whole, checked token or none.
 */
#include "auth/token.hpp"

#include <chrono>
#include <nlohmann/json.hpp>

#include "base/json_writer.hpp"

namespace melko::auth {

bool Token::Valid(const WallTime& now) const {
  if (access_token.empty()) return false;
  if (expiry.IsZero()) return true;
  // The comparison is strict: at 12:00:00 an expiry of 12:00:10 already fails, while 12:00:11
  // still passes.
  return now.Plus(std::chrono::seconds(10)) < expiry;
}

Status CheckTokenValues(const Token& token) {
  for (auto [name, value] : {std::pair{"access token", &token.access_token}, std::pair{"token type", &token.token_type},
                             std::pair{"refresh token", &token.refresh_token}}) {
    // Read as unsigned, since UTF-8 bytes from 0x80 up would be negative where char is signed and
    // would count as below 0x20.
    for (unsigned char c : *value) {
      if (c < 0x20 || c == 0x7f) return Error(std::string("the ") + name + " holds a control character");
    }
  }
  return {};
}

Result<std::string> EncodeTokenFile(const Token& token) {
  OrderedJson j = OrderedJson::object();
  j["access_token"] = token.access_token;
  if (!token.token_type.empty()) j["token_type"] = token.token_type;
  if (!token.refresh_token.empty()) j["refresh_token"] = token.refresh_token;
  j["expiry"] = FormatRfc3339(token.expiry, Zone::Local);
  return WriteJson(j, JsonLayout::Indented);
}

Result<Token> DecodeTokenFile(const std::string& text) {
  // The last argument turns exceptions off, so malformed text yields a discarded value instead of
  // a throw.
  const auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return Error("auth.json: not valid JSON");
  if (!j.is_object()) return Error("auth.json: expected a JSON object");
  Token token;
  auto text_member = [&](const char* key, std::string& out) -> Status {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return {};
    if (!it->is_string()) return Error(std::string("auth.json: ") + key + " must be a text");
    out = it->get<std::string>();
    return {};
  };
  std::string expiry;
  for (auto [key, out] : {std::pair{"access_token", &token.access_token}, std::pair{"token_type", &token.token_type},
                          std::pair{"refresh_token", &token.refresh_token}, std::pair{"expiry", &expiry}}) {
    if (auto st = text_member(key, *out); !st) return st.error();
  }
  if (!expiry.empty()) {
    auto t = ParseRfc3339(expiry);
    if (!t) return Error("auth.json: expiry: " + t.error().message());
    token.expiry = *t;
  }
  if (auto checked = CheckTokenValues(token); !checked) return Error("auth.json: " + checked.error().message());
  return token;
}

}  // namespace melko::auth
