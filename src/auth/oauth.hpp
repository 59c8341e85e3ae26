// The OAuth 2.0 authorization-code client of the Spotify accounts service.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "auth/token.hpp"
#include "base/error.hpp"
#include "base/wall_time.hpp"
#include "gctx/context.hpp"
#include "spotify/transport.hpp"

namespace melko::auth {

struct OAuthConfig {
  std::string client_id;
  std::string client_secret;
  std::string redirect_uri;
  std::vector<std::string> scopes;
  std::string auth_url;   // .../authorize
  std::string token_url;  // .../api/token
};

class OAuthClient {
 public:
  OAuthClient(OAuthConfig config, std::shared_ptr<const spotify::Transport> transport, const Clock& clock);

  // The address the user opens in the browser.
  std::string AuthCodeUrl(const std::string& state) const;
  // The authorization-code grant.
  Result<Token> Exchange(const gctx::Context& ctx, const std::string& code) const;
  // The refresh-token grant; an answer without a refresh token keeps `refresh_token`.
  Result<Token> Refresh(const gctx::Context& ctx, const std::string& refresh_token) const;

  const OAuthConfig& config() const { return config_; }

 private:
  Result<Token> TokenRequest(const gctx::Context& ctx, std::vector<std::pair<std::string, std::string>> form) const;

  OAuthConfig config_;
  std::shared_ptr<const spotify::Transport> transport_;
  const Clock& clock_;
};

// An error of the token endpoint ("invalid_grant"), kept as reason for callers that react to it.
inline constexpr const char* kInvalidGrant = "invalid_grant";

}  // namespace melko::auth
