// What `melko --version` prints.
#pragma once

#include <string>

namespace melko::cmd {

// "melko 0.1.0", and the git description in brackets when built from a checkout.
std::string VersionText();

}  // namespace melko::cmd
