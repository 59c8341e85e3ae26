// How the failures of the background actions read in the status line.
#pragma once

#include <string>

#include "base/error.hpp"
#include "commands/commands.hpp"
#include "gctx/context.hpp"
#include "spotify/records/album.hpp"
#include "spotify/records/artist.hpp"
#include "spotify/records/device.hpp"
#include "spotify/records/playlist.hpp"
#include "spotify/records/simplified_track.hpp"

namespace melko::tui {

// The status line's words for a failure of `what` ("change the volume"): the service's refusals in plain
// words ("this device cannot change its volume"), other errors with their own text.
std::string ReadableFailure(const std::string& what, const Error& error);

}  // namespace melko::tui
