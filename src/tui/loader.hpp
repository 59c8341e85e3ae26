// Paging: long lists fetch their next 50 entries in the background as the selection nears their end.
#pragma once

#include <string>

#include "commands/commands.hpp"
#include "gctx/context.hpp"
#include "tui/main_item.hpp"
#include "tui/mode.hpp"
#include "tui/paging.hpp"

namespace melko::tui {

// What a load works on: copies of what it reads of the model when it starts.
struct LoadRequest {
  PagingState::Ticket ticket;  // the list it belongs to and the page it asks for
  Mode mode;                   // which query
  std::string playlist_id;     // playlist: the playlist opened
  std::string album_id;        // album: the album opened
  std::string artist_id;       // artist: the artist opened
  Rows rows;                   // the rows when it started
};

// True for the lists that load further pages: the main menu's playlists, the saved tracks, albums and
// artists, and the lists opened from them (an album's tracks, an artist's albums, a playlist's tracks).
bool IsPagingMode(const Mode& mode);

// Fetches page `request.ticket.page` of the list, builds its rows as the list's view does, and hands the
// rows taken at the start with the new ones after them to `paging` (nothing when the query failed).
void LoadMoreItems(gctx::Context& ctx, commands::Commands& commands, PagingState& paging, LoadRequest request);

}  // namespace melko::tui
