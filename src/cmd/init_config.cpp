#include "cmd/root.hpp"
#include "config/values.hpp"

namespace melko::cmd {

int initConfig(const Environment& env, std::ostream& err) {
  auto dir = config::UserConfigDir(env);
  if (!dir) {
    err << dir.error().message() << "\n";
    return 2;
  }
  config::ConfigFile() = config::MelkoPath(*dir, "client.yml");
  auto loaded = config::LoadValues(config::ConfigFile(), env);
  if (!loaded) {
    err << loaded.error().message() << "\n";
    return 2;
  }
  // client_secret_cmd runs only when a token request needs the secret (see auth::GetClient).
  config::ProcessValues() = std::move(*loaded);
  return 0;
}

}  // namespace melko::cmd
