// The lazily created, authorised client shared by every operation.
#include "spotify/client.hpp"

#include <iostream>
#include <mutex>

#include "auth/login.hpp"
#include "auth/oauth.hpp"
#include "base/env.hpp"
#include "commands/commands.hpp"
#include "config/values.hpp"
#include "spotify/transfer_loop.hpp"
#include "spotify/user.hpp"

namespace melko::commands {

namespace {

// Marks a failure of signing in as such, so that it ends a command with the login status
// wherever it comes up.
constexpr const char* kLoginFailed = "LOGIN_FAILED";

Error AsLoginFailure(Error err) {
  if (err.reason() != auth::kNotSignedIn && err.reason() != auth::kInvalidGrant) err.set_reason(kLoginFailed);
  return err;
}

}  // namespace

Status Commands::SignIn() {
  std::unique_lock lock(mu);
  if (cl) return {};
  auto client = connectClient(false);
  if (!client) return AsLoginFailure(client.error());
  cl = std::move(*client);
  return {};
}

Status Commands::Login() {
  std::unique_lock lock(mu);
  auto client = connectClient(true);
  if (!client) {
    fatal_(2, client.error().message());
    std::abort();  // a fatal handler never returns
  }
  cl = std::move(*client);
  std::lock_guard user_lock(user_mu);
  user.clear();
  return {};
}

spotify::Client& Commands::Client() {
  if (auto signed_in = SignIn(); !signed_in) {
    fatal_(isNotSignedIn(signed_in.error()) ? 1 : 2, signed_in.error().message());
    std::abort();  // a fatal handler never returns
  }
  std::shared_lock lock(mu);
  return *cl;
}

void Commands::KeepConnectionsFew() { spotify::TransferLoop::LimitHostConnections(2); }

// Asked for only by the callers that use it: no command needs the user's id today, so
// creating the client costs no request of its own.
Result<std::string> Commands::User() {
  if (auto signed_in = SignIn(); !signed_in) return signed_in.error();
  spotify::Client& client = Client();
  std::lock_guard lock(user_mu);
  if (user.empty()) {
    auto me = spotify::CurrentUser(client, Context);
    if (!me) return Error::Wrap("asking who is signed in: %w", me.error());
    user = me->id;
  }
  return user;
}

Result<std::unique_ptr<spotify::Client>> Commands::connectClient(bool login) {
  auth::LoginEnv env{
      .out = out_,
      .fatal = fatal_,
      .config_dir = settings_.config_dir,
      .accounts_base = settings_.accounts_base,
      .api_base = settings_.api_base,
      .clock = *settings_.clock,
      .open_browser = settings_.open_browser,
      .may_start_login = settings_.at_terminal,
      .notes = &std::cerr,
  };
  auto client = login ? auth::Login(Context, config::ProcessValues(), env)
                      : auth::GetClient(Context, config::ProcessValues(), env);
  if (!client) return client.error();
  (*client)->UseFacts(facts_);
  return client;
}

bool isLoginGone(const Error& err) { return err.reason() == auth::kInvalidGrant; }

bool isLoginFailure(const Error& err) { return err.reason() == kLoginFailed || isLoginGone(err); }

bool isNotSignedIn(const Error& err) { return err.reason() == auth::kNotSignedIn; }

}  // namespace melko::commands
