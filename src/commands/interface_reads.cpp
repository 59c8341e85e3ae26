// The reads the terminal interface makes beside its lists: the playback state, the name of the context
// being played, the devices and the covers.
#include "cache/cache.hpp"
#include "commands/commands.hpp"
#include "commands/playlist_rows.hpp"
#include "commands/status.hpp"
#include "cover/source.hpp"
#include "spotify/call.hpp"
#include "spotify/catalog.hpp"
#include "spotify/library.hpp"
#include "spotify/player.hpp"
#include "spotify/playlists.hpp"
#include "spotify/records/decode.hpp"
#include "spotify/uri.hpp"

namespace melko::commands {

// Fetches what the interface shows beside its lists, either straight from Spotify or through the
// status cache. Playing asks directly, while PlayingShared and PlayingCached go through the cache
// entry under kStateKey, and DecodeShared turns such an entry back into a state with the time it
// was fetched. PlaylistRows is a free function that asks for a playlist page cut down to the
// fields a row needs.
Result<std::optional<spotify::PlaybackState>> Commands::Playing(gctx::Context& ctx) {
  return spotify::PlayerState(Client(), ctx);
}

// The type part of the URI picks the request. A URI that SplitUri cannot take apart is an error,
// while a well-formed one of another type, such as a show, gives an empty name and counts as
// success.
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

namespace {

// The status JSON of a cache entry as the state it was made from; the empty form is "nothing loaded".
Result<Commands::SharedPlayback> DecodeShared(const cache::CacheEntry& entry) {
  auto state = spotify::DecodeText<spotify::PlaybackState>(entry.Value);
  if (!state) return state.error();
  Commands::SharedPlayback out;
  // An entry stores only when it runs out, so the fetch time is worked back by taking off one
  // lifetime. This holds only while entries under this key are stored with kStatusLifetime.
  out.fetched = entry.Expire.Plus(-std::chrono::nanoseconds(kStatusLifetime));
  if (!spotify::IsEmpty(state->item)) out.state = std::move(*state);
  return out;
}

}  // namespace

Result<Commands::SharedPlayback> Commands::PlayingShared(gctx::Context& ctx, bool fresh) {
  const cache::Cache cache = cache::DefaultCache(settings_.tmp_dir, {.clock = settings_.clock});
  // Holds `ctx` by reference, so it may run only while this call lasts. When the player reports no
  // state, FormatState gets a default PlaybackState in its place.
  const cache::Producer produce = [this, &ctx]() -> Result<std::string> {
    auto state = spotify::PlayerState(Client(), ctx);
    if (!state) return state.error();
    return FormatState(state->value_or(spotify::PlaybackState{}));
  };
  if (fresh) {
    auto text = cache.Do(kStateKey, produce, kStatusLifetime);
    if (!text) return text.error();
    // Do hands back the text without its expiry, so an entry is built around it. With Expire at
    // now plus one lifetime, DecodeShared arrives at `fetched` equal to now.
    const WallTime now = settings_.clock ? settings_.clock->Now() : RealClock().Now();
    return DecodeShared({.Expire = now.Plus(kStatusLifetime), .Value = *text});
  }
  auto entry = cache.GetEntryOrDoShared(kStateKey, produce, kStatusLifetime);
  if (!entry) return entry.error();
  return DecodeShared(*entry);
}

// Reads the cache file and makes no request. A cache that cannot be loaded, a missing or expired
// entry and a text that does not decode all give nullopt, so the caller cannot tell them apart. An
// entry still counts at the exact moment of its Expire.
std::optional<Commands::SharedPlayback> Commands::PlayingCached() {
  const cache::Cache cache = cache::DefaultCache(settings_.tmp_dir, {.clock = settings_.clock});
  auto entries = cache.load();
  if (!entries) return std::nullopt;
  const auto it = entries->find(kStateKey);
  const WallTime now = settings_.clock ? settings_.clock->Now() : RealClock().Now();
  if (it == entries->end() || now > it->second.Expire) return std::nullopt;
  auto shared = DecodeShared(it->second);
  if (!shared) return std::nullopt;
  return std::move(*shared);
}

Result<std::vector<spotify::Device>> Commands::DeviceList(gctx::Context& ctx) {
  return spotify::PlayerDevices(Client(), ctx);
}

// Pages by cursor instead of page number: `after` is handed on as it is, and 50 artists are asked
// for at a time.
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

namespace melko::commands {

// What a playlist row shows and acts on, and the paging around it: a page of 50 is then about a
// twentieth of the full answer, which also names every image, market and catalogue detail.
constexpr int kRowsPerPage = 50;
// Spotify leaves out whatever is not named here, so a row that starts to use another value needs
// its field added. The names after the items keep the paging values in the answer.
constexpr char kPlaylistRowFields[] =
    "items(added_at,is_local,item(type,id,name,uri,duration_ms,is_local,external_urls,artists(id,name,uri),"
    "album(id,name,uri),show(name))),total,limit,offset,next";

// Pages count from 1: page 3 asks for 50 rows from offset 100.
Result<spotify::Paging<spotify::PlaylistItem>> PlaylistRows(Commands& commands, gctx::Context& ctx,
                                                            const std::string& id, int page) {
  spotify::Query query{{"fields", kPlaylistRowFields}};
  return spotify::CallAs<spotify::Paging<spotify::PlaylistItem>>(
      commands.Client(), ctx, "GET", "playlists/" + spotify::PathPart(id) + "/items",
      spotify::PageQuery({kRowsPerPage, (page - 1) * kRowsPerPage}, std::move(query)));
}

}  // namespace melko::commands
