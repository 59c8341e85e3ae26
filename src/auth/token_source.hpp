// The access token shared by every request of the process, refreshed before it expires.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "auth/oauth.hpp"
#include "auth/token.hpp"
#include "auth/token_file.hpp"
#include "spotify/client.hpp"

namespace melko::auth {

class RefreshingTokenSource final : public spotify::TokenSource {
 public:
  // Refreshes are stored in `file` (under its lock) unless the file has been removed, which
  // signs the user out; without a file they stay in memory.
  RefreshingTokenSource(Token token, std::shared_ptr<const OAuthClient> oauth, const Clock& clock,
                        std::shared_ptr<const TokenFile> file = nullptr);

  // The current access token; a token that is invalid (Token::Valid) is refreshed first.
  // Concurrent callers wait for one refresh and share its result.
  Result<std::string> AccessToken(const gctx::Context& ctx) override;

  // After the service refused `rejected`: a newer token, refreshed now unless another thread
  // or process already has.
  Result<std::optional<std::string>> Renew(const gctx::Context& ctx, const std::string& rejected) override;

  // The token as it stands now, refreshing it when needed.
  Result<Token> CurrentToken(const gctx::Context& ctx);

 private:
  // Replaces token_ by a newer one: the stored token when another process has renewed it,
  // else a refresh, saved to the file.
  Status RenewLocked(const gctx::Context& ctx, const std::string& rejected);
  // One refresh with the refresh token stored or held; on invalid_grant, once more when
  // the file meanwhile holds another refresh token.
  Result<Token> RefreshWithRetry(const gctx::Context& ctx, const std::string& rejected);

  std::mutex mu_;
  Token token_;
  std::shared_ptr<const OAuthClient> oauth_;
  const Clock& clock_;
  std::shared_ptr<const TokenFile> file_;
};

// The advice that ends a refused refresh: the stored login is gone for good.
Error LoginGone(const Error& cause, const std::string& token_path);

}  // namespace melko::auth
