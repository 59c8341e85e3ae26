/*
 * Joins the version and, when there is one, the git description; MELKO_VERSION must be a string
 * literal.
 */
#include "cmd/version.hpp"

#include <string_view>

#include "git_description.hpp"

namespace melko::cmd {

std::string VersionText() {
  std::string text = "melko " MELKO_VERSION;
  if (constexpr std::string_view git = MELKO_GIT_DESCRIPTION; !git.empty()) text += " (git " + std::string(git) + ")";
  return text;
}

}  // namespace melko::cmd
