// The OAuth 2.0 authorization-code client of the Spotify accounts service.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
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
  // Asked for on the first token request only: it may run a password manager.
  std::function<Result<std::string>()> client_secret;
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
  // The client secret, fetched once per process; later calls give the same answer.
  Result<std::string> Secret() const;

  const OAuthConfig& config() const { return config_; }

 private:
  Result<Token> TokenRequest(const gctx::Context& ctx, std::vector<std::pair<std::string, std::string>> form) const;

  OAuthConfig config_;
  std::shared_ptr<const spotify::Transport> transport_;
  const Clock& clock_;
  mutable std::mutex secret_mu_;
  mutable std::optional<Result<std::string>> secret_;
};

// The lifetimes the accounts service may give a token; anything outside (absent, text,
// negative, zero, past about four months) counts as kShortLifetime, so such a token is
// refreshed soon and never taken as one that does not expire.
inline constexpr std::chrono::seconds kMaxLifetime{std::chrono::hours(24 * 120)};
inline constexpr std::chrono::seconds kShortLifetime{60};
std::chrono::seconds LifetimeOf(const nlohmann::json& expires_in);

// An error of the token endpoint ("invalid_grant"), kept as reason for callers that react to it.
inline constexpr const char* kInvalidGrant = "invalid_grant";

}  // namespace melko::auth
