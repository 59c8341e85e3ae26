/*
 * Looks for the bridge module in the candidate places and returns its entry point from the first
 * one that loads. A module that cannot be loaded lets the search go on, while one without the
 * entry symbol ends it.
 */
#include "mpris/module.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace melko::mpris {
namespace {

std::string ExecutableDir() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  // With no known executable folder, ModuleCandidates offers the install path only.
  if (n <= 0) return "";
  const std::string exe(path, static_cast<std::size_t>(n));
  const auto slash = exe.rfind('/');
  return slash == std::string::npos ? "" : exe.substr(0, slash);
}

}  // namespace

std::vector<std::string> ModuleCandidates() {
  std::vector<std::string> paths;
  const std::string dir = ExecutableDir();
  if (!dir.empty()) paths.push_back(dir + "/" + kModuleFile);
  // An install moved elsewhere (cmake --install --prefix ~/.local): bin/ beside lib/.
  if (!dir.empty()) paths.push_back(dir + "/../" + MELKO_MODULE_RELATIVE_DIR + "/" + kModuleFile);
  paths.push_back(std::string(MELKO_MODULE_DIR) + "/" + kModuleFile);
  return paths;
}

Result<Bridge> LoadBridge() {
  std::string why;
  for (const auto& path : ModuleCandidates()) {
    if (::access(path.c_str(), R_OK) != 0) continue;
    // RTLD_NOW resolves the functions at load, so a missing one fails here and not in the middle
    // of a call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* text = ::dlerror();
      why = "cannot load " + path + " (is libsdbus-c++1 installed?): " + (text ? text : "unknown error");
      continue;
    }
    void* symbol = ::dlsym(handle, kRunSymbol);
    if (symbol == nullptr) return Error(path + " has no " + kRunSymbol);
    // The handle stays open, since closing it could unmap the code that `run` points to.
    return Bridge{reinterpret_cast<RunFunction>(symbol)};
  }
  // A load failure says more than "not installed", so the last one is reported when there was any.
  if (!why.empty()) return Error(why);
  std::string searched;
  for (const auto& path : ModuleCandidates()) searched += (searched.empty() ? "" : ", ") + path;
  return Error("the MPRIS bridge is not installed (looked for " + searched + ")");
}

}  // namespace melko::mpris
