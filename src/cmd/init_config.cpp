#include "cmd/root.hpp"
#include "config/values.hpp"

namespace melko::cmd {

int initConfig(const Environment& env, std::ostream& err) {
  config::ConfigFile() = config::MelkoPath(config::UserConfigDir(env), "client.yml");
  auto loaded = config::LoadValues(config::ConfigFile(), env);
  if (!loaded) {
    err << loaded.error().message() << "\n";
    return 2;
  }
  if (auto secret = config::ApplySecretCommand(*loaded); !secret) {
    err << secret.error().message() << "\n";
    return 2;
  }
  config::ProcessValues() = std::move(*loaded);
  return 0;
}

}  // namespace melko::cmd
