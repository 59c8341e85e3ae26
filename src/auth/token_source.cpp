#include "auth/token_source.hpp"

namespace melko::auth {

RefreshingTokenSource::RefreshingTokenSource(Token token, std::shared_ptr<const OAuthClient> oauth, const Clock& clock)
    : token_(std::move(token)), oauth_(std::move(oauth)), clock_(clock) {}

Result<std::string> RefreshingTokenSource::AccessToken(const gctx::Context& ctx) {
  std::lock_guard lock(mu_);
  auto token = CurrentLocked(ctx);
  if (!token) return token.error();
  return token->access_token;
}

Result<Token> RefreshingTokenSource::CurrentToken(const gctx::Context& ctx) {
  std::lock_guard lock(mu_);
  return CurrentLocked(ctx);
}

Result<Token> RefreshingTokenSource::CurrentLocked(const gctx::Context& ctx) {
  if (token_.Valid(clock_.Now())) return token_;
  if (token_.refresh_token.empty()) return Error("oauth2: token expired and refresh token is not set");
  auto fresh = oauth_->Refresh(ctx, token_.refresh_token);
  if (!fresh) return fresh.error();
  token_ = *fresh;
  return token_;
}

}  // namespace melko::auth
