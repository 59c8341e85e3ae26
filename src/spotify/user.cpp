#include "spotify/user.hpp"

#include "spotify/call.hpp"

namespace melko::spotify {

Result<PrivateUser> CurrentUser(const Client& client, const gctx::Context& ctx) {
  return CallAs<PrivateUser>(client, ctx, "GET", "me");
}

}  // namespace melko::spotify
