// The search menu and the lists behind its four rows.
#include <utility>

#include "tui/rows.hpp"
#include "tui/screens.hpp"
#include "tui/views.hpp"

namespace melko::tui {
namespace {

// A page that the answer left out counts as an empty one, so that the menu always has its four rows.
template <class Page>
std::shared_ptr<const Page> Shared(std::optional<Page>& page) {
  return std::make_shared<const Page>(page ? std::move(*page) : Page{});
}

// A category of the search menu, with how many the service found ("12 tracks found").
template <class Page>
MainItem MenuRow(const std::string& name, const std::shared_ptr<const Page>& page, std::string_view singular,
                 std::string_view plural) {
  MainItem row;
  row.Name = name;
  row.Desc = Counted(page->total, singular, plural) + " found";
  row.SpotifyItem = page;
  return row;
}

}  // namespace

Result<SearchOutcome> SearchView(gctx::Context& ctx, commands::Commands& commands, const std::string& search) {
  // One request for the four kinds, 10 of each: the lists behind the menu ask for more as they are read.
  auto found = commands.SearchFrom(ctx, search, "album,artist,playlist,track", 0);
  if (!found) return found.error();
  auto results = std::make_shared<SearchResults>();
  results->query = search;
  results->Tracks = Shared(found->tracks);
  results->Artists = Shared(found->artists);
  results->Playlists = Shared(found->playlists);
  results->Albums = Shared(found->albums);
  SearchOutcome outcome;
  outcome.rows = SearchMenuRows(results);
  outcome.results = std::move(results);
  return outcome;
}

Rows SearchMenuRows(const std::shared_ptr<const SearchResults>& results) {
  Rows rows;
  rows.emplace_back(MenuRow("Tracks", results->Tracks, "track", "tracks"));
  rows.emplace_back(MenuRow("Albums", results->Albums, "album", "albums"));
  rows.emplace_back(MenuRow("Artists", results->Artists, "artist", "artists"));
  rows.emplace_back(MenuRow("Playlists", results->Playlists, "playlist", "playlists"));
  return rows;
}

Rows SearchTracksView(const TracksPage& page) { return page ? RowsOf(page->items, SearchTrackRow) : Rows{}; }

Rows SearchAlbumsView(const AlbumsPage& page) { return page ? RowsOf(page->items, SearchAlbumRow) : Rows{}; }

Rows SearchArtistsView(const ArtistsPage& page) { return page ? RowsOf(page->items, ArtistRow) : Rows{}; }

Rows PlaylistRows(const PlaylistsPage& page) { return page ? RowsOf(page->items, PlaylistRow) : Rows{}; }

}  // namespace melko::tui
