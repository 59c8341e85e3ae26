// The main menu: four library queries at once, then one row per library part that holds something and one
// per playlist of the first page.
#include <thread>
#include <utility>

#include "tui/rows.hpp"
#include "tui/views.hpp"

namespace melko::tui {
namespace {

// Runs `query` and keeps its page; a failure leaves the slot empty and its text in `failure`.
template <class Page, class Query>
std::shared_ptr<const Page> Fetch(Query query, std::string& failure) {
  auto result = query();
  if (!result) {
    failure = result.error().message();
    return nullptr;
  }
  return std::make_shared<const Page>(std::move(*result));
}

}  // namespace

Result<Page> MainView(gctx::Context& ctx, commands::Commands& commands) {
  // Each task writes only its own slot and failure text, and the slots are read after every task has been
  // joined, so no lock is needed.
  SavedTracksPage tracks;
  PlaylistsPage playlists;
  FollowedArtistsPage artists;
  SavedAlbumsPage albums;
  std::string failures[4];
  {
    std::jthread t0([&] {
      tracks = Fetch<spotify::Paging<spotify::SavedTrack>>([&] { return commands.TrackList(ctx, 1); }, failures[0]);
    });
    std::jthread t1(
        [&] { playlists = Fetch<spotify::PlaylistPage>([&] { return commands.Playlists(ctx, 1); }, failures[1]); });
    std::jthread t2([&] {
      artists = Fetch<spotify::CursorPaging<spotify::Artist>>(
          [&] { return commands.UserArtistsAfter(ctx, std::nullopt); }, failures[2]);
    });
    std::jthread t3([&] {
      albums = Fetch<spotify::Paging<spotify::SavedAlbum>>([&] { return commands.UserAlbums(ctx, 1); }, failures[3]);
    });
  }
  Page page;
  for (const std::string& failure : failures) {
    if (failure.empty()) continue;
    if (!page.problem.empty()) page.problem += "; ";
    page.problem += failure;
  }

  Rows& rows = page.rows;
  auto entry = [&](const std::string& name, std::string desc, SpotifyItem record) {
    MainItem row;
    row.Name = name;
    row.Desc = std::move(desc);
    row.SpotifyItem = std::move(record);
    rows.emplace_back(std::move(row));
  };
  if (tracks && tracks->total != 0) entry("Saved Tracks", Counted(tracks->total, "saved song", "saved songs"), tracks);
  if (albums && albums->total != 0) entry("Albums", Counted(albums->total, "album", "albums"), albums);
  // A followed-artists page may come without its total; its entries count then.
  const std::int64_t artist_total =
      artists ? artists->total.value_or(static_cast<std::int64_t>(artists->items.size())) : 0;
  if (artist_total != 0) entry("Artists", Counted(artist_total, "artist", "artists"), artists);
  const int library_rows = static_cast<int>(rows.size());
  if (playlists) {
    for (const auto& playlist : playlists->items) rows.emplace_back(PlaylistRow(playlist));
    page.more = playlists->next.has_value() && !playlists->items.empty();
  }
  // Only the playlists page; the library entries above them do not count towards the next page.
  page.paged = static_cast<int>(rows.size()) - library_rows;
  return page;
}

}  // namespace melko::tui
