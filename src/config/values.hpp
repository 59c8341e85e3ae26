// The configuration record and where melko keeps its files.
#pragma once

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

// $XDG_CONFIG_HOME when set and non-empty, else $HOME/.config, else empty (paths are then
// relative to the working directory).
std::string UserConfigDir(const Environment& env);

// `leaf` inside the melko folder of the user configuration directory.
std::string MelkoPath(const std::string& config_dir, const std::string& leaf);

// Reads `path` (a missing file is skipped), then lets present environment variables
// override field by field. Errors read "load config: load files: <reason>".
Result<Values> LoadValues(const std::string& path, const Environment& env);

// Runs ClientSecretCmd (when set) and puts its trimmed output into ClientSecret.
Status ApplySecretCommand(Values& values);

}  // namespace melko::config

namespace melko::config {

// The process-wide configuration, written once by start-up and only read afterwards.
Values& ProcessValues();
// Full path of client.yml, set by start-up.
std::string& ConfigFile();

}  // namespace melko::config
