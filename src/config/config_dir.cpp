#include "base/files.hpp"
#include "config/values.hpp"

namespace melko::config {

std::string UserConfigDir(const Environment& env) {
  if (auto xdg = env("XDG_CONFIG_HOME"); xdg && !xdg->empty()) return *xdg;
  if (auto home = env("HOME"); home && !home->empty()) return *home + "/.config";
  return "";
}

std::string MelkoPath(const std::string& config_dir, const std::string& leaf) {
  return JoinPath(JoinPath(config_dir, "melko"), leaf);
}

}  // namespace melko::config

namespace melko::config {

Values& ProcessValues() {
  static Values values;
  return values;
}

std::string& ConfigFile() {
  static std::string path;
  return path;
}

}  // namespace melko::config
