// Finding the MPRIS helper, the executable that `melko mpris` hands its process over to.
#pragma once

#include <string>
#include <vector>

namespace melko::mpris {

// The helper's file name, and where it is looked for: beside the running executable (the
// build tree), then in melko's folder of the libexec directory beside it and of the install.
inline constexpr const char* kHelperFile = "melko-mpris";
std::vector<std::string> HelperCandidates();

}  // namespace melko::mpris
