// The reads the terminal interface makes beside its lists: the playback state, the name of the context
// being played, the devices and the covers.
#include "commands/commands.hpp"
#include "cover/source.hpp"
#include "spotify/catalog.hpp"
#include "spotify/library.hpp"
#include "spotify/player.hpp"
#include "spotify/playlists.hpp"
#include "spotify/uri.hpp"

namespace melko::commands {

Result<std::optional<spotify::PlaybackState>> Commands::Playing(gctx::Context& ctx) {
  return spotify::PlayerState(Client(), ctx);
}

Result<std::string> Commands::ContextName(gctx::Context& ctx, const std::string& context_uri) {
  const auto parts = spotify::SplitUri(context_uri);
  if (!parts) return Error("NO URI");
  if (parts->type == "artist") {
    auto artist = spotify::GetArtist(Client(), ctx, parts->id);
    if (!artist) return artist.error();
    return artist->name;
  }
  if (parts->type == "album") {
    auto album = spotify::GetAlbum(Client(), ctx, parts->id);
    if (!album) return album.error();
    return album->name;
  }
  if (parts->type == "playlist") return spotify::GetPlaylistName(Client(), ctx, parts->id);
  return std::string();
}

Result<std::vector<spotify::Device>> Commands::DeviceList(gctx::Context& ctx) {
  return spotify::PlayerDevices(Client(), ctx);
}

Result<spotify::CursorPaging<spotify::Artist>> Commands::UserArtistsAfter(gctx::Context& ctx,
                                                                          const std::optional<std::string>& after) {
  return spotify::FollowedArtistsAfter(Client(), ctx, 50, after);
}

Result<std::string> Commands::CoverImage(gctx::Context& ctx, const std::string& url) {
  return covers_->Bytes(url, ctx.cancel());
}

Result<std::string> Commands::CoverFile(gctx::Context& ctx, const std::string& url) {
  return covers_->File(url, ctx.cancel());
}

}  // namespace melko::commands
