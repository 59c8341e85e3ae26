/*
 * Works out the socket's folder from the environment and makes or checks it, so that no other user
 * can get in. PrepareDir applies the same checks to a folder it just made and to one already
 * there.
 */
#include "handoff/socket_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace melko::handoff {

std::optional<std::string> SocketDir(const Environment& env) {
  const auto runtime = env("XDG_RUNTIME_DIR");
  if (!runtime || runtime->empty() || runtime->front() != '/') return std::nullopt;
  return *runtime + "/melko";
}

std::string SocketPath(const std::string& dir) { return dir + "/" + kSocketName; }

Status PrepareDir(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return Error("handoff: cannot make " + dir + ": " + std::strerror(errno));
  }
  struct stat st {};
  // lstat looks at a link itself, not its target, so a link in the folder's place is refused by
  // the next check.
  if (::lstat(dir.c_str(), &st) != 0) return Error("handoff: cannot read " + dir + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return Error("handoff: " + dir + " is not a folder");
  if (st.st_uid != ::getuid()) return Error("handoff: " + dir + " belongs to another user");
  // A mode of 0755 leaves 055 under the mask and is narrowed; 0700 leaves 0 and skips the chmod.
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
    return Error("handoff: cannot narrow " + dir + " to 0700: " + std::strerror(errno));
  }
  return {};
}

}  // namespace melko::handoff
