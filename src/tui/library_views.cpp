// The views of the library: saved tracks, albums and artists, a playlist's and an album's tracks, an
// artist's albums, and the devices.
#include "tui/rows.hpp"
#include "tui/views.hpp"

namespace melko::tui {

Result<Rows> SavedTracksView(gctx::Context& ctx, commands::Commands& commands) {
  auto page = commands.TrackList(ctx, 1);
  if (!page) return page.error();
  return RowsOf(page->items, SavedTrackRow);
}

Result<Rows> AlbumsView(gctx::Context& ctx, commands::Commands& commands) {
  auto page = commands.UserAlbums(ctx, 1);
  if (!page) return page.error();
  return RowsOf(page->items, SavedAlbumRow);
}

Result<Rows> ArtistsView(gctx::Context& ctx, commands::Commands& commands) {
  auto page = commands.UserArtists(ctx, 1);
  if (!page) return page.error();
  return RowsOf(page->items, ArtistRow);
}

Result<Rows> PlaylistView(gctx::Context& ctx, commands::Commands& commands,
                          const spotify::SimplifiedPlaylist& playlist) {
  auto page = commands.PlaylistTracks(ctx, playlist.id, 1);
  if (!page) return page.error();
  return RowsOf(page->items, PlaylistItemRow);
}

Result<Rows> AlbumTracksView(gctx::Context& ctx, const std::string& album_id, commands::Commands& commands) {
  auto page = commands.AlbumTracks(ctx, album_id, 1);
  if (!page) return page.error();
  return RowsOf(page->items, AlbumTrackRow);
}

Result<Rows> ArtistAlbumsView(gctx::Context& ctx, const std::string& artist_id, commands::Commands& commands) {
  auto page = commands.ArtistAlbums(ctx, artist_id, 1);
  if (!page) return page.error();
  return RowsOf(page->items, ArtistAlbumRow);
}

Result<Rows> DeviceView(gctx::Context& ctx, commands::Commands& commands) {
  auto devices = commands.DeviceList(ctx);
  if (!devices) return devices.error();
  return RowsOf(*devices, DeviceRow);
}

}  // namespace melko::tui
