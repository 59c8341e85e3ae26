// Signing in: reuse and refresh the stored token, or log in through the browser.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/wall_time.hpp"
#include "config/values.hpp"
#include "gctx/context.hpp"
#include "spotify/client.hpp"

namespace melko::auth {

// The scopes melko asks for, in order: those its requests need and no more.
const std::vector<std::string>& Scopes();

// The redirect address the application must register: the loopback literal, since Spotify
// refuses the host name localhost.
std::string RedirectUri(const std::string& port);

// What the login needs from the outside world; tests replace any of it.
struct LoginEnv {
  std::ostream& out;                                   // the address, "You are logged in as:", the config help
  std::function<void(int, const std::string&)> fatal;  // ends the process (status, message)
  std::string config_dir;                              // holds melko/auth.json
  std::string accounts_base;                           // https://accounts.spotify.com or $MELKO_ACCOUNTS_URL
  std::string api_base;                                // the Web API base ending in "/"
  const Clock& clock = RealClock();
  std::function<Status(const std::string& url)> open_browser;  // default: xdg-open without waiting
  // A person is there to sign in (a terminal, or `melko login`): only then may a browser login
  // start. Without one, a missing token is the failure kNotSignedIn.
  bool may_start_login = false;
  std::ostream* notes = nullptr;  // where a login waiting for another one says so (stderr)
};

// The reason (and text) of the failure when there is no stored login and no person to sign in.
inline constexpr const char* kNotSignedIn = "not signed in: run melko login";

// The accounts base from $MELKO_ACCOUNTS_URL, else Spotify's.
std::string DefaultAccountsBase();
// Starts xdg-open with the address and does not wait for it.
Status OpenWithXdgOpen(const std::string& url);

// Logs in or reuses the stored token. A configuration without id, secret or port prints the
// configuration help and fails with "\nINVALID CONFIG".
Result<std::unique_ptr<spotify::Client>> GetClient(const gctx::Context& ctx, const config::Values& values,
                                                   LoginEnv& env);

// `melko login`: a browser login whether or not a token is stored, replacing it once done. When
// another melko is signing in already, says so on `notes` and waits for that login instead.
Result<std::unique_ptr<spotify::Client>> Login(const gctx::Context& ctx, const config::Values& values, LoginEnv& env);

// The path of the token file.
std::string TokenFilePath(const std::string& config_dir);

}  // namespace melko::auth
