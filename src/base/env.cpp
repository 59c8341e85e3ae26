/*
 * Supplies a lookup of the process's own variables and derives XDG folders from whichever lookup
 * it is given.
 */
#include "base/env.hpp"

#include <cstdlib>

namespace melko {

Environment ProcessEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    // Tested first, since a std::string must not be built from a null pointer.
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  };
}

std::string XdgFolder(const Environment& env, const std::string& variable, const std::string& under_home) {
  if (const auto set = env(variable); set && !set->empty() && set->front() == '/') return *set;
  if (const auto home = env("HOME"); home && !home->empty()) return *home + "/" + under_home;
  return "";
}

}  // namespace melko
