// A playlist's entries as the interface's rows need them.
#pragma once

#include <string>

#include "base/error.hpp"
#include "commands/commands.hpp"
#include "gctx/context.hpp"
#include "spotify/records/paging.hpp"
#include "spotify/records/playlist.hpp"

namespace melko::commands {

// Page `page` (from 1, 50 entries each) of a playlist's entries, with only what a row shows and acts on
// (a `fields` filter): names, ids, links, artists, album, length, when it was added.
Result<spotify::Paging<spotify::PlaylistItem>> PlaylistRows(Commands& commands, gctx::Context& ctx,
                                                            const std::string& id, int page);

}  // namespace melko::commands
