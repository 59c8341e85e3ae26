#include "tui/loader.hpp"

#include <optional>
#include <utility>

#include "tui/model.hpp"
#include "tui/rows.hpp"

namespace melko::tui {
namespace {

// The rows of the page a paging list asks for, or nullopt when the query failed.
std::optional<Rows> FetchRows(gctx::Context& ctx, commands::Commands& commands, const LoadRequest& request) {
  const int page = request.ticket.page;
  auto rows_of = [](auto result, auto build) -> std::optional<Rows> {
    if (!result) return std::nullopt;
    return RowsOf(result->items, build);
  };
  const Mode& m = request.mode;
  if (m == mode::kMain) return rows_of(commands.Playlists(ctx, page), PlaylistRow);
  if (m == mode::kTracks) return rows_of(commands.TrackList(ctx, page), SavedTrackRow);
  if (m == mode::kAlbums) return rows_of(commands.UserAlbums(ctx, page), SavedAlbumRow);
  if (m == mode::kAlbum) return rows_of(commands.AlbumTracks(ctx, request.album_id, page), AlbumTrackRow);
  if (m == mode::kArtists) return rows_of(commands.UserArtists(ctx, page), ArtistRow);
  if (m == mode::kArtist) return rows_of(commands.ArtistAlbums(ctx, request.artist_id, page), ArtistAlbumRow);
  if (m == mode::kPlaylist) return rows_of(commands.PlaylistTracks(ctx, request.playlist_id, page), PlaylistItemRow);
  return std::nullopt;
}

// The rows the trigger counts: in the main menu only the playlists, which are what pages; the up to three
// library entries in front of them would otherwise keep the count off a multiple of 50.
int PagedRowCount(const Mode& mode, const Rows& rows) {
  int count = static_cast<int>(rows.size());
  if (mode != mode::kMain) return count;
  for (const term::Item& item : rows) {
    const MainItem* row = item.As<MainItem>();
    if (row == nullptr) continue;
    const SpotifyItem& kind = row->SpotifyItem;
    if (std::holds_alternative<SavedTracksPage>(kind) || std::holds_alternative<SavedAlbumsPage>(kind) ||
        std::holds_alternative<FollowedArtistsPage>(kind))
      --count;
  }
  return count;
}

}  // namespace

bool IsPagingMode(const Mode& m) {
  return m == mode::kMain || m == mode::kTracks || m == mode::kAlbums || m == mode::kAlbum || m == mode::kArtists ||
         m == mode::kArtist || m == mode::kPlaylist;
}

void LoadMoreItems(gctx::Context& ctx, commands::Commands& commands, PagingState& paging, LoadRequest request) {
  std::optional<Rows> fresh = FetchRows(ctx, commands, request);
  std::optional<Rows> result;
  if (fresh) {
    result = std::move(request.rows);
    result->insert(result->end(), std::make_move_iterator(fresh->begin()), std::make_move_iterator(fresh->end()));
  }
  paging.Finish(request.ticket, std::move(result));
}

void MainModel::TakeLoadedRows() {
  // PagingState drops rows of a list that has been replaced since their load started.
  if (auto rows = runtime->paging->Take()) list.SetItems(std::move(*rows));
}

void MainModel::MaybeLoadMore() {
  const int pages = list.TotalPages();
  const int count = PagedRowCount(mode, list.Items());
  const bool holds =
      pages >= 2 && list.Page() == pages - 2 && list.Cursor() == 0 && count > 0 && count % kPageSize == 0;
  if (!holds) {
    paging_armed = true;
    return;
  }
  // One load each time the selection arrives there: a list whose last page came back empty would
  // otherwise ask again with every message (every animation frame) for as long as the cursor rests.
  if (!paging_armed || !IsPagingMode(mode)) return;
  const auto ticket = runtime->paging->TryStart();
  if (!ticket) return;  // one is running; the trigger fires again once it has ended
  paging_armed = false;
  LoadRequest request{*ticket, mode, playlist.id, album.id.value_or(""), artist.id.value_or(""), list.Items()};
  runtime->Spawn([&ctx = runtime->TaskContext(), &ops = *commands, paging = runtime->paging,
                  request = std::move(request)]() mutable { LoadMoreItems(ctx, ops, *paging, std::move(request)); });
}

}  // namespace melko::tui
