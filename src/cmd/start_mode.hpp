// Choosing the mode the interface starts in.
#pragma once

#include <string>

#include "cmd/command.hpp"

namespace melko::cmd {

// With no active device and none remembered, the interface opens the device list first.
Status StartInMode(const Invocation& in, const std::string& mode);

}  // namespace melko::cmd
