/*
 * Replaces the running process with the helper instead of serving the bridge here. Serve tries the
 * candidate paths in order; a successful exec does not return, so the code after the loop runs
 * only when no helper could be started.
 */
#include "mpris/handover.hpp"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "mpris/player.hpp"

namespace melko::mpris {
namespace {

std::string ExecutableDir() {
  char path[PATH_MAX];
  // readlink adds no terminator, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  const std::string exe(path, static_cast<std::size_t>(n));
  const auto slash = exe.rfind('/');
  return slash == std::string::npos ? "" : exe.substr(0, slash);
}

}  // namespace

std::vector<std::string> HelperCandidates() {
  std::vector<std::string> paths;
  const std::string dir = ExecutableDir();
  if (!dir.empty()) paths.push_back(dir + "/" + kHelperFile);
  // An install moved elsewhere (cmake --install --prefix ~/.local): bin/ beside libexec/.
  if (!dir.empty()) paths.push_back(dir + "/../" + MELKO_HELPER_RELATIVE_DIR + "/" + kHelperFile);
  paths.push_back(std::string(MELKO_HELPER_DIR) + "/" + kHelperFile);
  return paths;
}

int Serve(Player& /*player*/, const RunOptions& /*options*/, const std::vector<std::string>& helper_args,
          std::string& error) {
  std::vector<char*> argv;
  // Room for the program name and the closing null that execv needs. The pointers refer to
  // `helper_args`, which stays alive through the call.
  argv.reserve(helper_args.size() + 2);
  argv.push_back(const_cast<char*>(kHelperFile));
  for (const auto& arg : helper_args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // exec discards the stdio buffers, so output still waiting in them would be lost.
  std::fflush(nullptr);
  std::string why;
  for (const auto& path : HelperCandidates()) {
    if (::access(path.c_str(), X_OK) != 0) continue;
    ::execv(path.c_str(), argv.data());  // returns only on failure
    why = "cannot start " + path + ": " + std::strerror(errno);
  }
  // Empty only when no candidate was executable; otherwise it holds the last start failure.
  if (why.empty()) {
    std::string searched;
    for (const auto& path : HelperCandidates()) searched += (searched.empty() ? "" : ", ") + path;
    why = "the MPRIS bridge is not installed (looked for " + searched + ")";
  }
  error = why;
  return 1;
}

bool ServesInProcess() { return false; }

}  // namespace melko::mpris
