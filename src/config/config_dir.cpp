/*
 * Finds the user's configuration folder, builds paths under it and holds two process-wide objects.
 * UserConfigDir tries the environment first, then the lookup it is given, and fails when neither
 * yields a folder.
 */
#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "base/files.hpp"
#include "config/values.hpp"

namespace melko::config {

std::optional<std::string> PasswordHome() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no limit to report, hence the fallback size. The strings of
  // `entry` live in this buffer, so the path is copied before it goes.
  std::vector<char> buf(static_cast<std::size_t>(size > 0 ? size : 16384));
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry is a return of 0 with `found` null.
  if (getpwuid_r(geteuid(), &entry, buf.data(), buf.size(), &found) != 0 || found == nullptr) return std::nullopt;
  if (found->pw_dir == nullptr || found->pw_dir[0] != '/') return std::nullopt;
  return std::string(found->pw_dir);
}

Result<std::string> UserConfigDir(const Environment& env, const HomeLookup& password_home) {
  if (std::string dir = XdgFolder(env, "XDG_CONFIG_HOME", ".config"); !dir.empty()) return dir;
  if (password_home) {
    if (auto home = password_home()) return *home + "/.config";
  }
  return Error("cannot find the configuration folder: set HOME or XDG_CONFIG_HOME");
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
