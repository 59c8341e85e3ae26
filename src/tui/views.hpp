// The view builders: each fetches the first page of one screen and turns it into rows. They never touch
// the model. The library's builders are the first pages of the screen table's rows; the table calls the
// main menu, device, search and search-list builders.
#pragma once

#include <memory>
#include <string>

#include "base/error.hpp"
#include "commands/commands.hpp"
#include "gctx/context.hpp"
#include "spotify/records/playlist.hpp"
#include "tui/main_item.hpp"
#include "tui/screens.hpp"

namespace melko::tui {

// The main menu: "Saved Tracks", "Albums", "Artists" (each only when the library holds some) and the first
// page of playlists. Its four queries run at once; a failed one leaves its rows out and its error in the
// page's `problem`. Never fails.
Result<Page> MainView(gctx::Context& ctx, commands::Commands& commands);
// The first page of saved tracks.
Result<Rows> SavedTracksView(gctx::Context& ctx, commands::Commands& commands);
// The first page of saved albums.
Result<Rows> AlbumsView(gctx::Context& ctx, commands::Commands& commands);
// The first page of followed artists.
Result<Rows> ArtistsView(gctx::Context& ctx, commands::Commands& commands);
// The first page of a playlist's entries.
Result<Rows> PlaylistView(gctx::Context& ctx, commands::Commands& commands,
                          const spotify::SimplifiedPlaylist& playlist);
// The first page of an album's tracks.
Result<Rows> AlbumTracksView(gctx::Context& ctx, const std::string& album_id, commands::Commands& commands);
// The first page of an artist's albums.
Result<Rows> ArtistAlbumsView(gctx::Context& ctx, const std::string& artist_id, commands::Commands& commands);
// The user's devices.
Result<Rows> DeviceView(gctx::Context& ctx, commands::Commands& commands);

// What a search gives: the search menu's four rows and the pages they stand for.
struct SearchOutcome {
  Rows rows;
  std::shared_ptr<const SearchResults> results;
};
// Searches for `search` and builds the menu "Tracks", "Albums", "Artists", "Playlists".
Result<SearchOutcome> SearchView(gctx::Context& ctx, commands::Commands& commands, const std::string& search);
// The search menu's four rows for what a search found; no query.
Rows SearchMenuRows(const std::shared_ptr<const SearchResults>& results);
// The rows of a page of tracks found; no query.
Rows SearchTracksView(const TracksPage& page);
// The rows of a page of albums found; no query.
Rows SearchAlbumsView(const AlbumsPage& page);
// The rows of a page of artists found; no query.
Rows SearchArtistsView(const ArtistsPage& page);
// One row per playlist of a page (the main menu's and the search's playlist rows); no query.
Rows PlaylistRows(const PlaylistsPage& page);

}  // namespace melko::tui
