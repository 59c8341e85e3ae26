#include "auth/login.hpp"

#include <sys/random.h>

#include <cstdlib>
#include <future>
#include <mutex>

#include "auth/callback_server.hpp"
#include "auth/oauth.hpp"
#include "auth/token_file.hpp"
#include "auth/token_source.hpp"
#include "base/escape.hpp"
#include "base/file_lock.hpp"
#include "base/files.hpp"
#include "base/process.hpp"
#include "gctx/log.hpp"
#include "spotify/user.hpp"

namespace melko::auth {
namespace {

// About as long as the accounts service keeps an authorization code valid.
constexpr auto kLoginWait = std::chrono::minutes(10);
constexpr const char* kDashboard = "https://developer.spotify.com/dashboard/applications";
constexpr const char* kInvalidConfigText = "\nINVALID CONFIG";

// Unguessable: 128 bits from the kernel's random source.
std::string NewState() {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string state;
  for (unsigned char b : bytes) {
    state += kHex[b >> 4];
    state += kHex[b & 15];
  }
  return state;
}

// 0 for anything but a whole number from 1 to 65535.
int ParsePort(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  const int port = std::atoi(text.c_str());
  return port <= 65535 ? port : 0;
}

void PrintConfigHelp(std::ostream& out, const std::string& config_dir, const std::string& port) {
  out << "PLEASE WRITE YOUR CONFIG FILE IN " << config::MelkoPath(config_dir, "client.yml") << "\n";
  out << "GO HERE TO AND MAKE AN APPLICATION: " << kDashboard << "\n";
  out << "REGISTER THIS REDIRECT ADDRESS FOR IT: " << RedirectUri(port.empty() ? "8888" : port) << "\n";
  out << "\nclient_id: \"idgoesherelikethis\"\nclient_secret: \"secretgoesherelikethis\"\nport: \"8888\"\n\n";
  out.flush();
}

// The first login's token, stored under the lock like every refresh.
Status SaveToken(const TokenFile& file, const Token& token) {
  auto lock = file.Lock();
  if (!lock) return Error("FAILED TO SAVE AUTH (" + lock.error().message() + ")");
  return file.Save(token);
}

// The secret for the token requests, asked for only when one is sent.
std::function<Result<std::string>()> SecretSource(const config::Values& values) {
  return [values]() -> Result<std::string> {
    auto secret = config::ResolveSecret(values);
    if (!secret) return secret.error();
    // An empty secret (a secret command that printed nothing) is a configuration fault.
    if (secret->empty()) return Error(kInvalidConfigText).set_reason(kInvalidConfigText);
    return secret;
  };
}

OAuthConfig MakeOAuthConfig(const config::Values& values, const LoginEnv& env) {
  return {values.ClientId,
          SecretSource(values),
          RedirectUri(values.Port),
          Scopes(),
          env.accounts_base + "/authorize",
          env.accounts_base + "/api/token"};
}

Result<std::unique_ptr<spotify::Client>> FirstLogin(const gctx::Context& ctx, const config::Values& values,
                                                    LoginEnv& env, std::shared_ptr<const OAuthClient> oauth,
                                                    std::shared_ptr<const TokenFile> file) {
  // The code exchange needs the secret: ask for it before the user goes to the browser.
  if (auto secret = oauth->Secret(); !secret) return secret.error();
  const std::string state = NewState();
  std::promise<std::unique_ptr<spotify::Client>> handed_over;
  std::once_flag once;
  struct Failure {
    int code = 0;
    std::string message;
  };
  std::promise<Failure> failed;
  auto failed_future = failed.get_future();
  auto client_future = handed_over.get_future();

  CallbackServer server([&](const std::string& error, const std::string& code, const std::string& got_state) -> Status {
    auto fail = [&](int exit_code, std::string message) -> Status {
      std::call_once(once, [&] { failed.set_value({exit_code, message}); });
      return Error(message);
    };
    // The values come from whatever page sent the browser here: shown escaped, and only this one.
    if (!error.empty()) return fail(1, "spotify: auth failed - " + EscapeControls(error));
    if (code.empty()) return fail(1, "spotify: didn't get access code");
    if (got_state != state) return fail(1, "spotify: redirect state parameter doesn't match");
    auto token = oauth->Exchange(ctx, code);
    if (!token) return fail(1, token.error().message());
    if (auto saved = SaveToken(*file, *token); !saved) return fail(2, saved.error().message());
    auto tokens = std::make_shared<RefreshingTokenSource>(*token, oauth, env.clock, file);
    bool first = false;
    std::call_once(once, [&] { first = true; });
    if (first) handed_over.set_value(std::make_unique<spotify::Client>(env.api_base, tokens));
    return {};
  });
  const int port = ParsePort(values.Port);
  if (port == 0) return Error("invalid port \"" + values.Port + "\": it must be a number from 1 to 65535");
  if (auto listening = server.Start(port); !listening) {
    gctx::LogStandard(listening.error().message());
    env.fatal(1, "");
    return listening.error();
  }

  const std::string url = oauth->AuthCodeUrl(state);
  env.out << url << "\n";
  env.out.flush();
  if (env.open_browser) (void)env.open_browser(url);

  // Either the client arrives or a failure does; the answer to the browser goes out first.
  // A login nobody completes must not keep the process (and the port) for ever.
  const auto give_up = std::chrono::steady_clock::now() + kLoginWait;
  for (;;) {
    if (client_future.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready) break;
    if (std::chrono::steady_clock::now() > give_up) {
      server.Stop();
      return Error("login: the browser did not come back within " +
                   std::to_string(std::chrono::duration_cast<std::chrono::minutes>(kLoginWait).count()) +
                   " minutes; run melko again to sign in");
    }
    if (failed_future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready) {
      const Failure f = failed_future.get();
      server.Stop();
      if (f.code == 1) gctx::LogStandard(f.message);
      env.fatal(f.code, f.code == 1 ? "" : f.message);
      return Error(f.message);
    }
  }
  auto client = client_future.get();
  auto me = spotify::CurrentUser(*client, ctx);
  if (!me) return me.error();
  env.out << "You are logged in as: " << me->id << "\n";
  env.out.flush();
  // The port is given back once the login is done, rather than left open for the process.
  server.Stop();
  return client;
}

Result<std::unique_ptr<spotify::Client>> StoredLogin(const gctx::Context& ctx, LoginEnv& env,
                                                     std::shared_ptr<const OAuthClient> oauth,
                                                     std::shared_ptr<const TokenFile> file);

// One browser login at a time per configuration folder: a second one would find the callback
// port taken. Another process's login is waited for (it may end with a stored token).
Result<std::unique_ptr<spotify::Client>> BrowserLogin(const gctx::Context& ctx, const config::Values& values,
                                                      LoginEnv& env, std::shared_ptr<const OAuthClient> oauth,
                                                      std::shared_ptr<const TokenFile> file, bool replace) {
  const std::string lock_path = config::MelkoPath(env.config_dir, "login.lock");
  // Without a lock file (no melko folder) the login goes on: its save reports the folder.
  auto lock = FileLock::TryAcquire(lock_path);
  if (lock && !lock->held()) {
    if (env.notes != nullptr) {
      *env.notes << "Another melko is signing in (see the address it printed); waiting for it to finish.\n";
      env.notes->flush();
    }
    auto waited = FileLock::Acquire(lock_path, kLoginWait + std::chrono::minutes(1));
    if (!waited) return Error::Wrap("login: %w", waited.error());
    if (!file->Absent()) {
      auto client = StoredLogin(ctx, env, oauth, file);
      if (!client) return client;
      auto me = spotify::CurrentUser(**client, ctx);
      if (!me) return me.error();
      env.out << "You are logged in as: " << me->id << "\n";
      env.out.flush();
      return client;
    }
    if (!replace && !env.may_start_login) return Error(kNotSignedIn).set_reason(kNotSignedIn);
  }
  return FirstLogin(ctx, values, env, oauth, file);
}

Result<std::unique_ptr<spotify::Client>> StoredLogin(const gctx::Context& ctx, LoginEnv& env,
                                                     std::shared_ptr<const OAuthClient> oauth,
                                                     std::shared_ptr<const TokenFile> file) {
  auto token = file->Load();
  if (!token) return token.error();
  auto tokens = std::make_shared<RefreshingTokenSource>(*token, oauth, env.clock, file);
  // Refreshed (and stored) now when it has expired; a valid token is used as it is, and the
  // file is left alone.
  if (auto current = tokens->CurrentToken(ctx); !current) return current.error();
  return std::make_unique<spotify::Client>(env.api_base, tokens);
}

}  // namespace

const std::vector<std::string>& Scopes() {
  // Only what the requests melko sends need: a user approves each of them.
  static const std::vector<std::string> scopes = {
      "playlist-read-private",        // the user's playlists, a playlist's items
      "playlist-read-collaborative",  // collaborative playlists among them
      "playlist-modify-private",      // the radio: create, add, remove
      "playlist-modify-public",       // unfollowing a radio through the library
      "user-follow-read",             // followed artists
      "user-library-read",            // saved tracks and albums
      "user-library-modify",          // like and unlike
      "user-read-currently-playing",  // what plays
      "user-read-playback-state",     // the player, devices, the queue
      "user-modify-playback-state",   // every player control
      "user-top-read",                // top tracks, a source of recommendations
  };
  return scopes;
}

std::string RedirectUri(const std::string& port) { return "http://127.0.0.1:" + port + "/callback"; }

std::string TokenFilePath(const std::string& config_dir) { return config::MelkoPath(config_dir, "auth.json"); }

std::string DefaultAccountsBase() {
  const char* env = std::getenv("MELKO_ACCOUNTS_URL");
  std::string base = env != nullptr && *env != '\0' ? env : "https://accounts.spotify.com";
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

Status OpenWithXdgOpen(const std::string& url) { return StartDetached({"xdg-open", url}); }

Result<std::unique_ptr<spotify::Client>> GetClient(const gctx::Context& ctx, const config::Values& values,
                                                   LoginEnv& env) {
  // Whether a secret is configured is known without running client_secret_cmd.
  if (values.ClientId.empty() || !config::HasSecret(values) || values.Port.empty()) {
    PrintConfigHelp(env.out, env.config_dir, values.Port);
    return Error(kInvalidConfigText);
  }
  auto oauth = std::make_shared<const OAuthClient>(MakeOAuthConfig(values, env), std::make_shared<spotify::Transport>(),
                                                   env.clock);
  auto file = std::make_shared<const TokenFile>(TokenFilePath(env.config_dir));
  // Anything at the token's place (a link loop, a folder) is read and reported, never signed
  // in over; and a browser login starts only where a person is to complete it.
  Result<std::unique_ptr<spotify::Client>> client = Error(kNotSignedIn).set_reason(kNotSignedIn);
  if (!file->Absent()) {
    client = StoredLogin(ctx, env, oauth, file);
  } else if (env.may_start_login) {
    client = BrowserLogin(ctx, values, env, oauth, file, false);
  }
  if (!client && client.error().reason() == kInvalidConfigText) PrintConfigHelp(env.out, env.config_dir, values.Port);
  return client;
}

Result<std::unique_ptr<spotify::Client>> Login(const gctx::Context& ctx, const config::Values& values, LoginEnv& env) {
  if (values.ClientId.empty() || !config::HasSecret(values) || values.Port.empty()) {
    PrintConfigHelp(env.out, env.config_dir, values.Port);
    return Error(kInvalidConfigText);
  }
  auto oauth = std::make_shared<const OAuthClient>(MakeOAuthConfig(values, env), std::make_shared<spotify::Transport>(),
                                                   env.clock);
  auto file = std::make_shared<const TokenFile>(TokenFilePath(env.config_dir));
  auto client = BrowserLogin(ctx, values, env, oauth, file, true);
  if (!client && client.error().reason() == kInvalidConfigText) PrintConfigHelp(env.out, env.config_dir, values.Port);
  return client;
}

}  // namespace melko::auth
