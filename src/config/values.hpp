// The configuration record and where melko keeps its files.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/env.hpp"
#include "base/error.hpp"

namespace melko::config {

// The four settings of client.yml, all text, empty when not set.
struct Values {
  std::string ClientId;
  std::string ClientSecret;
  std::string ClientSecretCmd;
  std::string Port;
};

// The home folder the password database gives the user melko runs as.
using HomeLookup = std::function<std::optional<std::string>()>;
std::optional<std::string> PasswordHome();

// $XDG_CONFIG_HOME when set to an absolute path, else $HOME/.config, else the password
// database's home joined with .config. Never a path relative to the working directory: with
// no home at all it is an error.
Result<std::string> UserConfigDir(const Environment& env, const HomeLookup& password_home = PasswordHome);

// `leaf` inside the melko folder of the user configuration directory.
std::string MelkoPath(const std::string& config_dir, const std::string& leaf);

// Reads `path` (a missing file is skipped), then lets present environment variables
// override field by field. Errors read "load config: load files: <reason>".
Result<Values> LoadValues(const std::string& path, const Environment& env);

// The client secret: the trimmed output of ClientSecretCmd when that is set (it may ask a
// password manager, so callers run it only when a token request needs it), else
// ClientSecret.
Result<std::string> ResolveSecret(const Values& values);

// True when a secret is configured at all, without running the command.
bool HasSecret(const Values& values);

}  // namespace melko::config

namespace melko::config {

// The process-wide configuration, written once by start-up and only read afterwards.
Values& ProcessValues();
// Full path of client.yml, set by start-up.
std::string& ConfigFile();

}  // namespace melko::config
