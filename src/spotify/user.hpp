// The current user.
#pragma once

#include "base/error.hpp"
#include "gctx/context.hpp"
#include "spotify/client.hpp"
#include "spotify/records/paging.hpp"
#include "spotify/records/track.hpp"
#include "spotify/records/user.hpp"

namespace melko::spotify {

// GET me.
Result<PrivateUser> CurrentUser(const Client& client, const gctx::Context& ctx);
// GET me/top/tracks: the tracks the user plays most.
Result<Paging<Track>> TopTracks(const Client& client, const gctx::Context& ctx, int limit);

}  // namespace melko::spotify
