// How the failures of the background actions read in the status line.
#pragma once

#include <string>

#include "base/error.hpp"

namespace melko::tui {

// The status line's words for a failure of `what` ("change the volume"): the service's refusals in plain
// words ("this device cannot change its volume"), other errors with their own text.
std::string ReadableFailure(const std::string& what, const Error& error);

}  // namespace melko::tui
