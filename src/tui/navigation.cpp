// Moving between the lists: what selecting a row does in each mode, and where going back leads.
#include <variant>

#include "tui/handlers.hpp"
#include "tui/model.hpp"
#include "tui/views.hpp"

namespace melko::tui {
namespace {

template <class T>
const T* Kind(const MainItem* row) {
  return row == nullptr ? nullptr : std::get_if<T>(&row->SpotifyItem);
}

bool Is(const Mode& mode, std::initializer_list<const Mode*> modes) {
  for (const Mode* m : modes)
    if (mode == *m) return true;
  return false;
}

}  // namespace

Status MainModel::Open(const Mode& next, Result<Rows> rows) {
  mode = next;
  if (!rows) return rows.error();
  ReplaceRows(std::move(*rows));
  return {};
}

Status MainModel::SelectItem() {
  const MainItem* row = Selected();
  // An empty list has nothing to open or play.
  if (row == nullptr) return {};
  gctx::Context& c = *ctx;
  Commands& ops = *commands;
  gctx::Context& task_ctx = runtime->TaskContext();
  const int position = Position();

  if (mode == mode::kMain) {
    if (Kind<SavedTracksPage>(row)) return Open(mode::kTracks, SavedTracksView(c, ops));
    if (Kind<FollowedArtistsPage>(row)) return Open(mode::kArtists, ArtistsView(c, ops));
    if (const auto* p = Kind<spotify::SimplifiedPlaylist>(row)) {
      playlist = *p;
      return Open(mode::kPlaylist, PlaylistView(c, ops, playlist));
    }
    if (Kind<SavedAlbumsPage>(row)) return Open(mode::kAlbums, AlbumsView(c, ops));
    return {};
  }
  if (mode == mode::kTracks) {
    runtime->Spawn([&task_ctx, &ops, position] { HandlePlayLikedSong(task_ctx, ops, position); });
    return {};
  }
  if (Is(mode, {&mode::kAlbums, &mode::kArtist})) {
    const auto* a = Kind<spotify::SimplifiedAlbum>(row);
    if (a == nullptr) return {};
    album = *a;
    const Mode next = mode == mode::kAlbums ? mode::kAlbum : mode::kArtistAlbum;
    return Open(next, AlbumTracksView(c, album.id.value_or(""), ops));
  }
  if (mode == mode::kArtists) {
    const auto* a = Kind<spotify::SimplifiedArtist>(row);
    if (a == nullptr) return {};
    artist = *a;
    return Open(mode::kArtist, ArtistAlbumsView(c, artist.id.value_or(""), ops));
  }
  if (Is(mode, {&mode::kPlaylist, &mode::kSearchPlaylist})) {
    runtime->Spawn(
        [&task_ctx, &ops, uri = playlist.uri, position] { HandlePlayWithContext(task_ctx, ops, uri, position); });
    return {};
  }
  if (Is(mode, {&mode::kAlbum, &mode::kArtistAlbum, &mode::kSearchAlbum, &mode::kSearchArtistAlbum})) {
    runtime->Spawn(
        [&task_ctx, &ops, uri = album.uri, position] { HandlePlayWithContext(task_ctx, ops, uri, position); });
    return {};
  }
  if (mode == mode::kDevices) {
    const auto* device = Kind<spotify::Device>(row);
    if (device == nullptr) return {};
    runtime->Spawn([&task_ctx, &ops, player = *device] { HandleSetDevice(task_ctx, ops, player); });
    list.SetStatusMessage("Setting device to " + row->FilterValue());
    mode = mode::kMain;
    list.SetStatusMessage("Setting view to main");
    auto rows = MainView(c, ops);
    if (!rows) return rows.error();
    ReplaceRows(std::move(*rows), /*keep_selection=*/true);
    return {};
  }
  if (mode == mode::kSearch) {
    if (const auto* page = Kind<ArtistsPage>(row)) return Open(mode::kSearchArtists, SearchArtistsView(*page));
    if (const auto* page = Kind<AlbumsPage>(row)) return Open(mode::kSearchAlbums, SearchAlbumsView(*page));
    if (const auto* page = Kind<TracksPage>(row)) return Open(mode::kSearchTracks, SearchTracksView(*page));
    if (const auto* page = Kind<PlaylistsPage>(row)) return Open(mode::kSearchPlaylists, PlaylistRows(*page));
    return {};
  }
  if (mode == mode::kSearchTracks) {
    const auto* track = Kind<spotify::Track>(row);
    if (track == nullptr) return {};
    runtime->Spawn([&task_ctx, &ops, id = track->id.value_or("")] { HandlePlayTrack(task_ctx, ops, id); });
    return {};
  }
  if (Is(mode, {&mode::kSearchAlbums, &mode::kSearchArtist})) {
    const auto* a = Kind<spotify::SimplifiedAlbum>(row);
    if (a == nullptr) return {};
    album = *a;
    const Mode next = mode == mode::kSearchAlbums ? mode::kSearchAlbum : mode::kSearchArtistAlbum;
    return Open(next, AlbumTracksView(c, album.id.value_or(""), ops));
  }
  if (mode == mode::kSearchArtists) {
    const auto* a = Kind<spotify::SimplifiedArtist>(row);
    if (a == nullptr) return {};
    artist = *a;
    return Open(mode::kSearchArtist, ArtistAlbumsView(c, artist.id.value_or(""), ops));
  }
  if (mode == mode::kSearchPlaylists) {
    const auto* p = Kind<spotify::SimplifiedPlaylist>(row);
    if (p == nullptr) return {};
    playlist = *p;
    return Open(mode::kSearchPlaylist, PlaylistView(c, ops, playlist));
  }
  return {};
}

Result<term::Cmd> MainModel::GoBack() {
  gctx::Context& c = *ctx;
  Commands& ops = *commands;
  auto back = [&](const Mode& next, Result<Rows> rows) -> Result<term::Cmd> {
    if (Status opened = Open(next, std::move(rows)); !opened) return opened.error();
    return term::Cmd();
  };
  // The pages of the last search; a model that never searched has none.
  const SearchResults results = searchResults ? *searchResults : SearchResults{};

  if (mode == mode::kMain) return term::Quit();
  if (Is(mode, {&mode::kTracks, &mode::kAlbums, &mode::kArtists, &mode::kPlaylist, &mode::kDevices, &mode::kSearch}))
    return back(mode::kMain, MainView(c, ops));
  if (mode == mode::kAlbum) return back(mode::kAlbums, AlbumsView(c, ops));
  if (mode == mode::kArtist) return back(mode::kArtists, ArtistsView(c, ops));
  if (mode == mode::kArtistAlbum) return back(mode::kArtist, ArtistAlbumsView(c, artist.id.value_or(""), ops));
  if (Is(mode, {&mode::kSearchTracks, &mode::kSearchAlbums, &mode::kSearchArtists, &mode::kSearchPlaylists})) {
    // The search runs again, so the menu shows what the service finds now.
    mode = mode::kSearch;
    auto found = SearchView(c, ops, search);
    if (!found) return found.error();
    searchResults = found->results;
    ReplaceRows(std::move(found->rows));
    return term::Cmd();
  }
  if (mode == mode::kSearchAlbum) return back(mode::kSearchAlbums, SearchAlbumsView(results.Albums));
  if (mode == mode::kSearchArtist) return back(mode::kSearchArtists, SearchArtistsView(results.Artists));
  if (mode == mode::kSearchArtistAlbum)
    return back(mode::kSearchArtist, ArtistAlbumsView(c, artist.id.value_or(""), ops));
  if (mode == mode::kSearchPlaylist) return back(mode::kSearchPlaylists, PlaylistRows(results.Playlists));
  return term::Cmd();
}

}  // namespace melko::tui
