/*
 * Wraps two read requests for the current user's data, each handing its path to CallAs, which
 * gives the answer as the named type.
 */
#include "spotify/user.hpp"

#include "spotify/call.hpp"

namespace melko::spotify {

Result<PrivateUser> CurrentUser(const Client& client, const gctx::Context& ctx) {
  return CallAs<PrivateUser>(client, ctx, "GET", "me");
}

Result<Paging<Track>> TopTracks(const Client& client, const gctx::Context& ctx, int limit) {
  return CallAs<Paging<Track>>(client, ctx, "GET", "me/top/tracks", {{"limit", std::to_string(limit)}});
}

}  // namespace melko::spotify
