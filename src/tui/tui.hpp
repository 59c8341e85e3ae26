// The full-screen terminal interface.
#pragma once

#include <string>

#include "base/error.hpp"
#include "commands/commands.hpp"
#include "gctx/context.hpp"

namespace melko::tui {

// Runs the interface in `mode` ("main", "tracks" or "devices") until the user quits. With `devices_first`
// the device list replaces the first screen when the service says no device is active.
Status StartTea(gctx::Context& ctx, commands::Commands& commands, const std::string& mode, bool devices_first = false);

}  // namespace melko::tui
