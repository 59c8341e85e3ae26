// The lazily created, authorised client shared by every operation.
#include "spotify/client.hpp"

#include <mutex>

#include "auth/login.hpp"
#include "auth/oauth.hpp"
#include "base/env.hpp"
#include "commands/commands.hpp"
#include "config/values.hpp"
#include "spotify/transfer_loop.hpp"
#include "spotify/user.hpp"

namespace melko::commands {

Status Commands::SignIn() {
  std::unique_lock lock(mu);
  if (cl) return {};
  auto client = connectClient();
  if (!client) return client.error();
  cl = std::move(*client);
  return {};
}

spotify::Client& Commands::Client() {
  if (auto signed_in = SignIn(); !signed_in) {
    fatal_(2, signed_in.error().message());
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
  std::unique_lock lock(mu);
  if (user.empty()) {
    auto me = spotify::CurrentUser(client, Context);
    if (!me) return Error::Wrap("asking who is signed in: %w", me.error());
    user = me->id;
  }
  return user;
}

Result<std::unique_ptr<spotify::Client>> Commands::connectClient() {
  auth::LoginEnv env{
      .out = out_,
      .fatal = fatal_,
      .config_dir = settings_.config_dir,
      .accounts_base = settings_.accounts_base,
      .api_base = settings_.api_base,
      .clock = *settings_.clock,
      .open_browser = settings_.open_browser,
  };
  auto client = auth::GetClient(Context, config::ProcessValues(), env);
  if (!client) return client.error();
  (*client)->UseFacts(facts_);
  return client;
}

bool isLoginGone(const Error& err) { return err.reason() == auth::kInvalidGrant; }

}  // namespace melko::commands
