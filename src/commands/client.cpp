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

spotify::Client& Commands::Client() {
  {
    std::unique_lock lock(mu);
    if (!cl) cl = connectClient();
  }
  std::shared_lock lock(mu);
  return *cl;
}

void Commands::KeepConnectionsFew() { spotify::TransferLoop::LimitHostConnections(2); }

// Asked for only by the callers that use it: no command needs the user's id today, so
// creating the client costs no request of its own.
std::string Commands::User() {
  spotify::Client& client = Client();
  std::unique_lock lock(mu);
  if (user.empty()) {
    auto me = spotify::CurrentUser(client, Context);
    if (!me) {
      fatal_(2, me.error().message());
      std::abort();  // a fatal handler never returns
    }
    user = me->id;
  }
  return user;
}

std::unique_ptr<spotify::Client> Commands::connectClient() {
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
  if (!client) {
    fatal_(2, client.error().message());
    std::abort();  // a fatal handler never returns
  }
  (*client)->UseFacts(facts_);
  return std::move(*client);
}

bool isLoginGone(const Error& err) { return err.reason() == auth::kInvalidGrant; }

}  // namespace melko::commands
