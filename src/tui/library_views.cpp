// The views of the library: the first page of a screen as its row of the screen table fetches it, and
// the devices.
#include "tui/rows.hpp"
#include "tui/screens.hpp"
#include "tui/views.hpp"

namespace melko::tui {
namespace {

// Looks up the mode's row in the screen table and calls its fetch with a default PageAt. Only the
// rows are handed on: the page's other fields, such as whether more entries follow, are dropped
// here. A failed fetch returns its error instead of an empty list.
Result<Rows> FirstRows(gctx::Context& ctx, commands::Commands& commands, Mode mode, const Opened& opened = {}) {
  auto page = ScreenOf(mode).fetch(ctx, commands, opened, PageAt{});
  if (!page) return page.error();
  return std::move(page->rows);
}

}  // namespace

Result<Rows> SavedTracksView(gctx::Context& ctx, commands::Commands& commands) {
  return FirstRows(ctx, commands, Mode::kTracks);
}

Result<Rows> AlbumsView(gctx::Context& ctx, commands::Commands& commands) {
  return FirstRows(ctx, commands, Mode::kAlbums);
}

Result<Rows> ArtistsView(gctx::Context& ctx, commands::Commands& commands) {
  return FirstRows(ctx, commands, Mode::kArtists);
}

Result<Rows> PlaylistView(gctx::Context& ctx, commands::Commands& commands,
                          const spotify::SimplifiedPlaylist& playlist) {
  Opened opened;
  // The whole playlist record is passed on, whereas the album and artist views have just an id to
  // give.
  opened.playlist = playlist;
  return FirstRows(ctx, commands, Mode::kPlaylist, opened);
}

Result<Rows> AlbumTracksView(gctx::Context& ctx, const std::string& album_id, commands::Commands& commands) {
  Opened opened;
  // Only the id is set; the album's other fields keep their defaults, so the fetch has nothing
  // else to go by.
  opened.album.id = album_id;
  return FirstRows(ctx, commands, Mode::kAlbum, opened);
}

Result<Rows> ArtistAlbumsView(gctx::Context& ctx, const std::string& artist_id, commands::Commands& commands) {
  Opened opened;
  opened.artist.id = artist_id;
  return FirstRows(ctx, commands, Mode::kArtist, opened);
}

Result<Rows> DeviceView(gctx::Context& ctx, commands::Commands& commands) {
  // Devices do not go through the screen table: one call brings the list, and DeviceRow turns each
  // entry into a row.
  auto devices = commands.DeviceList(ctx);
  if (!devices) return devices.error();
  return RowsOf(*devices, DeviceRow);
}

}  // namespace melko::tui
