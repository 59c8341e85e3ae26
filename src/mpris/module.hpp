// Finding and loading the MPRIS bridge module, the only code that links libsdbus-c++.
#pragma once

#include <string>
#include <vector>

#include "base/error.hpp"
#include "mpris/player.hpp"

namespace melko::mpris {

// The module's file name, and where it is looked for: beside the running executable (the
// build tree), then in melko's folder of the library directory beside it and of the install.
inline constexpr const char* kModuleFile = "melko-mpris.so";
std::vector<std::string> ModuleCandidates();

// The loaded module.
struct Bridge {
  RunFunction run = nullptr;
};

// The module's entry point, loading the module.
Result<Bridge> LoadBridge();

}  // namespace melko::mpris
