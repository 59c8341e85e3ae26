#include "auth/token_source.hpp"

namespace melko::auth {

Error LoginGone(const Error& cause, const std::string& token_path) {
  return Error::Wrap("%w\nSpotify logins expire six months after signing in. Delete " + token_path +
                         " and run melko again to sign in anew.",
                     cause);
}

RefreshingTokenSource::RefreshingTokenSource(Token token, std::shared_ptr<const OAuthClient> oauth, const Clock& clock,
                                             std::shared_ptr<const TokenFile> file)
    : token_(std::move(token)), oauth_(std::move(oauth)), clock_(clock), file_(std::move(file)) {}

Result<std::string> RefreshingTokenSource::AccessToken(const gctx::Context& ctx) {
  std::lock_guard lock(mu_);
  if (token_.Valid(clock_.Now())) return token_.access_token;
  if (auto renewed = RenewLocked(ctx, token_.access_token); !renewed) return renewed.error();
  return token_.access_token;
}

Result<std::optional<std::string>> RefreshingTokenSource::Renew(const gctx::Context& ctx, const std::string& rejected) {
  std::lock_guard lock(mu_);
  // Another thread renewed it while this one's request was under way.
  if (token_.access_token != rejected && token_.Valid(clock_.Now())) {
    return std::optional<std::string>(token_.access_token);
  }
  if (auto renewed = RenewLocked(ctx, rejected); !renewed) return renewed.error();
  return std::optional<std::string>(token_.access_token);
}

Result<Token> RefreshingTokenSource::CurrentToken(const gctx::Context& ctx) {
  std::lock_guard lock(mu_);
  if (token_.Valid(clock_.Now())) return token_;
  if (auto renewed = RenewLocked(ctx, token_.access_token); !renewed) return renewed.error();
  return token_;
}

Status RefreshingTokenSource::RenewLocked(const gctx::Context& ctx, const std::string& rejected) {
  std::optional<FileLock> held;
  if (file_) {
    auto lock = file_->Lock();
    if (!lock) return lock.error();
    held.emplace(std::move(*lock));
    // Another process may have renewed the token since this one read it.
    if (auto stored = file_->Load(); stored && stored->access_token != rejected && stored->Valid(clock_.Now())) {
      token_ = *stored;
      return {};
    }
  }
  // Where the service rotates refresh tokens, the refresh revokes the one melko holds: it is
  // sent only once the folder is known to take its answer.
  std::optional<PreparedWrite> prepared;
  if (file_ && file_->Exists()) {
    auto ready = file_->PrepareSave(token_);
    if (!ready) return ready.error();
    prepared.emplace(std::move(*ready));
  }
  auto fresh = RefreshWithRetry(ctx, rejected);
  if (!fresh) return fresh.error();
  token_ = *fresh;
  // A removed file means the user signed out: the refresh is not written back.
  if (prepared && file_->Exists()) return file_->Save(token_, *prepared);
  return {};
}

Result<Token> RefreshingTokenSource::RefreshWithRetry(const gctx::Context& ctx, const std::string& rejected) {
  // The file holds the newest refresh token: a rotating service revokes the older ones.
  std::string refresh = token_.refresh_token;
  if (file_) {
    if (auto stored = file_->Load(); stored && !stored->refresh_token.empty()) refresh = stored->refresh_token;
  }
  if (refresh.empty()) return Error("oauth2: token expired and refresh token is not set");
  auto fresh = oauth_->Refresh(ctx, refresh);
  if (fresh || fresh.error().reason() != kInvalidGrant) return fresh;
  // A process that does not take the lock may have stored a newer token meanwhile.
  if (file_) {
    if (auto stored = file_->Load(); stored && !stored->refresh_token.empty() && stored->refresh_token != refresh) {
      if (stored->access_token != rejected && stored->Valid(clock_.Now())) return *stored;
      auto again = oauth_->Refresh(ctx, stored->refresh_token);
      if (again || again.error().reason() != kInvalidGrant) return again;
      return LoginGone(again.error(), file_->path());
    }
  }
  return LoginGone(fresh.error(), file_ ? file_->path() : std::string("auth.json"));
}

}  // namespace melko::auth
