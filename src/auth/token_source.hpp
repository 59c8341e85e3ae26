// The access token shared by every request of the process, refreshed before it expires.
#pragma once

#include <memory>
#include <mutex>

#include "auth/oauth.hpp"
#include "auth/token.hpp"
#include "spotify/client.hpp"

namespace melko::auth {

class RefreshingTokenSource final : public spotify::TokenSource {
 public:
  // `refresh_context` is the context refreshes run under (the run context).
  RefreshingTokenSource(Token token, std::shared_ptr<const OAuthClient> oauth, const Clock& clock);

  // The current access token; a token that is invalid (Token::Valid) is refreshed first.
  // Concurrent callers wait for one refresh and share its result.
  Result<std::string> AccessToken(const gctx::Context& ctx) override;

  // The token as it stands now, refreshing it when needed (what gets written back to the file).
  Result<Token> CurrentToken(const gctx::Context& ctx);

 private:
  Result<Token> CurrentLocked(const gctx::Context& ctx);

  std::mutex mu_;
  Token token_;
  std::shared_ptr<const OAuthClient> oauth_;
  const Clock& clock_;
};

}  // namespace melko::auth
