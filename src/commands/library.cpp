// The paged library queries behind the interface's lists: 50 entries per page.
#include "spotify/library.hpp"

#include "commands/commands.hpp"
#include "spotify/catalog.hpp"
#include "spotify/player.hpp"
#include "spotify/playlists.hpp"
#include "spotify/search.hpp"

namespace melko::commands {
namespace {

// Turns the interface's list requests into calls of the spotify functions, with the user's client
// and a limit and offset. Methods that take a page number get both from Page, while the two From
// methods take a raw offset and use kSmallPage as their limit. Nothing is kept between calls, so
// the caller tracks where it is in a list, and errors from the calls are returned as they come.
constexpr int kPageSize = 50;
// Albums, singles and appearances (compilations are not asked for). No market is named: the service
// takes the one of the user's account from the token.
constexpr const char* kArtistAlbumGroups = "album,single,appears_on";

// Pages count from 1: page 1 starts at offset 0 and page 3 at 100. A page of 0 would give offset
// -50, so callers must start at 1. Both limit and offset are set here, which is why ArtistAlbums
// and Search may dereference them without a check.
spotify::PageRequest Page(int page) { return {kPageSize, (page - 1) * kPageSize}; }

}  // namespace

Result<spotify::PlaylistPage> Commands::Playlists(gctx::Context& ctx, int page) {
  return spotify::UserPlaylists(Client(), ctx, Page(page));
}

Result<spotify::Paging<spotify::PlaylistItem>> Commands::PlaylistTracks(gctx::Context& ctx, const std::string& id,
                                                                        int page) {
  return spotify::PlaylistItems(Client(), ctx, id, Page(page));
}

Result<spotify::Paging<spotify::SavedTrack>> Commands::TrackList(gctx::Context& ctx, int page) {
  return spotify::SavedTracks(Client(), ctx, Page(page));
}

Result<spotify::Paging<spotify::SavedAlbum>> Commands::UserAlbums(gctx::Context& ctx, int page) {
  return spotify::SavedAlbums(Client(), ctx, Page(page));
}

Result<spotify::CursorPaging<spotify::Artist>> Commands::UserArtists(gctx::Context& ctx, int page) {
  return spotify::FollowedArtistsPage(Client(), ctx, Page(page));
}

Result<spotify::Paging<spotify::SimplifiedAlbum>> Commands::ArtistAlbums(gctx::Context& ctx, const std::string& id,
                                                                         int page) {
  const auto p = Page(page);
  return spotify::ArtistAlbumsPage(Client(), ctx, id, kArtistAlbumGroups, std::nullopt, *p.limit, *p.offset);
}

Result<spotify::Paging<spotify::SimplifiedTrack>> Commands::AlbumTracks(gctx::Context& ctx, const std::string& id,
                                                                        int page) {
  return spotify::AlbumTracksPage(Client(), ctx, id, std::nullopt, Page(page));
}

// One limit and offset serve all four types, so page 2 asks for albums, artists, playlists and
// tracks from offset 50 alike.
Result<spotify::SearchResult> Commands::Search(gctx::Context& ctx, const std::string& query, int page) {
  const auto p = Page(page);
  return spotify::Search(Client(), ctx, query, "album,artist,playlist,track", *p.limit, *p.offset);
}

// The caller names the types and the exact offset, so one kind of result can be continued from its
// own row count without moving the others.
Result<spotify::SearchResult> Commands::SearchFrom(gctx::Context& ctx, const std::string& query,
                                                   const std::string& types, int offset) {
  return spotify::Search(Client(), ctx, query, types, kSmallPage, offset);
}

// Asks for the same album groups as ArtistAlbums, so an offset counted in one list fits the other.
Result<spotify::Paging<spotify::SimplifiedAlbum>> Commands::ArtistAlbumsFrom(gctx::Context& ctx, const std::string& id,
                                                                             int offset) {
  return spotify::ArtistAlbumsPage(Client(), ctx, id, kArtistAlbumGroups, std::nullopt, kSmallPage, offset);
}

Result<spotify::Queue> Commands::GetQueue(gctx::Context& ctx) { return spotify::PlayerQueue(Client(), ctx); }

}  // namespace melko::commands
