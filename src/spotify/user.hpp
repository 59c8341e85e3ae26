// The current user.
#pragma once

#include "base/error.hpp"
#include "gctx/context.hpp"
#include "spotify/client.hpp"
#include "spotify/records/user.hpp"

namespace melko::spotify {

// GET me.
Result<PrivateUser> CurrentUser(const Client& client, const gctx::Context& ctx);

}  // namespace melko::spotify
