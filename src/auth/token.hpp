// The OAuth token and its file, auth.json.
#pragma once

#include <string>

#include "base/error.hpp"
#include "base/wall_time.hpp"

namespace melko::auth {

struct Token {
  std::string access_token;
  std::string token_type;  // as issued; empty means Bearer
  std::string refresh_token;
  WallTime expiry;  // the zero time: never expires

  // Non-empty and either never expiring or more than 10 seconds away from expiry.
  bool Valid(const WallTime& now) const;
  std::string Type() const { return token_type.empty() ? "Bearer" : token_type; }
};

// Refuses texts that cannot go into a request header as they are: control characters (a
// CR-LF would start a header of its own).
Status CheckTokenValues(const Token& token);

// The file's text: one member per line, indented by one blank, no trailing newline.
Result<std::string> EncodeTokenFile(const Token& token);
// Reads a token written in any JSON layout; unknown members are ignored. Its values are
// checked as CheckTokenValues says.
Result<Token> DecodeTokenFile(const std::string& text);

}  // namespace melko::auth
