/*
 * Describes every screen of the interface in one table: how its list is fetched, what selecting a
 * row does, which screen lies behind it and how it is titled. A fetch function turns a place in a
 * list into a Page of rows or the service's error. A select function turns a row and its position
 * into a Selection; to open a screen it copies Opened, puts the chosen record in, and the next
 * screen's fetch reads it from there. Nothing here keeps changing state: opened records and search
 * results travel in Opened and Page. ScreenOf finds a table row by the Mode's numeric value, so
 * the table follows the order of the enum.
 */
#include "tui/screens.hpp"

#include <array>
#include <utility>

#include "commands/playlist_edit.hpp"
#include "commands/playlist_rows.hpp"
#include "tui/rows.hpp"
#include "tui/views.hpp"

namespace melko::tui {
namespace {

// A page of a list paged by offset: the rows, the total and whether the service holds more.
template <class Record, class Build>
Page OffsetPage(const spotify::Paging<Record>& paging, Build build) {
  Page page;
  page.rows = RowsOf(paging.items, build);
  // With a total of 0, `next` and a non-empty page decide alone whether more follows. Otherwise
  // the end of this page is held against the total: offset 50 with 50 items of 120 gives 100 < 120
  // and goes on, while offset 100 with 20 items gives 120 < 120 and stops, even if `next` is set.
  page.total = paging.total;
  // The service's `total` ends the list too: nothing is asked for past it.
  page.more = paging.next.has_value() && !paging.items.empty() &&
              (paging.total == 0 || paging.offset + static_cast<std::int64_t>(paging.items.size()) < paging.total);
  return page;
}

// --- Fetching ----------------------------------------------------------------------------------------------

Result<Page> FetchMain(gctx::Context& ctx, commands::Commands& c, const Opened&, const PageAt& at) {
  // Pages count from 1. MainView builds the first; those after it hold playlist rows alone.
  if (at.number == 1) return MainView(ctx, c);
  auto found = c.Playlists(ctx, at.number);
  if (!found) return found.error();
  return OffsetPage(*found, PlaylistRow);
}

Result<Page> FetchTracks(gctx::Context& ctx, commands::Commands& c, const Opened&, const PageAt& at) {
  auto found = c.TrackList(ctx, at.number);
  if (!found) return found.error();
  return OffsetPage(*found, SavedTrackRow);
}

Result<Page> FetchAlbums(gctx::Context& ctx, commands::Commands& c, const Opened&, const PageAt& at) {
  auto found = c.UserAlbums(ctx, at.number);
  if (!found) return found.error();
  return OffsetPage(*found, SavedAlbumRow);
}

// Followed artists come by cursor: the service ignores an offset there.
Result<Page> FetchArtists(gctx::Context& ctx, commands::Commands& c, const Opened&, const PageAt& at) {
  // The first page never sends a cursor, even if `at.after` still holds one from an earlier load.
  auto found = c.UserArtistsAfter(ctx, at.number == 1 ? std::nullopt : at.after);
  if (!found) return found.error();
  Page page;
  page.rows = RowsOf(found->items, ArtistRow);
  page.total = found->total;
  page.after = found->cursors ? found->cursors->after : std::nullopt;
  // A page without a cursor ends the list even when `next` is set: asking again without one would
  // fetch the first page once more.
  page.more = found->next.has_value() && page.after.has_value() && !found->items.empty();
  return page;
}

Result<Page> FetchPlaylist(gctx::Context& ctx, commands::Commands& c, const Opened& o, const PageAt& at) {
  // The playlist was put into Opened by the screen that led here, so the library's and the
  // search's playlist screens share this function.
  auto found = commands::PlaylistRows(c, ctx, o.playlist.id, at.number);
  if (!found) return found.error();
  return OffsetPage(*found, PlaylistItemRow);
}

Result<Page> FetchAlbumTracks(gctx::Context& ctx, commands::Commands& c, const Opened& o, const PageAt& at) {
  auto found = c.AlbumTracks(ctx, o.album.id.value_or(""), at.number);
  if (!found) return found.error();
  return OffsetPage(*found, AlbumTrackRow);
}

Result<Page> FetchArtistAlbums(gctx::Context& ctx, commands::Commands& c, const Opened& o, const PageAt& at) {
  // This list goes on from a record offset instead of a page number, so `at.offset` has to match
  // the rows already loaded.
  auto found = c.ArtistAlbumsFrom(ctx, o.artist.id.value_or(""), at.offset);
  if (!found) return found.error();
  return OffsetPage(*found, ArtistAlbumRow);
}

// The tracks that play next, from the player's queue.
Result<Page> FetchNext(gctx::Context& ctx, commands::Commands& c, const Opened&, const PageAt&) {
  auto queue = c.GetQueue(ctx);
  if (!queue) return queue.error();
  Page page;
  for (const spotify::PlayableItem& item : queue->queue) {
    // Episodes in the queue get no row here; FetchQueue is the one that shows them.
    if (const spotify::Track* track = spotify::TrackOf(item)) page.rows.emplace_back(SearchTrackRow(*track));
  }
  return page;
}

Result<Page> FetchDevices(gctx::Context& ctx, commands::Commands& c, const Opened&, const PageAt&) {
  auto rows = DeviceView(ctx, c);
  if (!rows) return rows.error();
  Page page;
  // The count is taken before the rows are moved out on the next line.
  page.total = static_cast<std::int64_t>(rows->size());
  page.rows = std::move(*rows);
  return page;
}

Result<Page> FetchSearch(gctx::Context& ctx, commands::Commands& c, const Opened& o, const PageAt&) {
  // Back from a list of the search: the menu comes from what the search found, without asking again.
  if (o.searchResults && o.searchResults->query == o.search) {
    Page page;
    page.rows = SearchMenuRows(o.searchResults);
    page.searchResults = o.searchResults;
    return page;
  }
  // Reached when nothing was found yet or the results at hand belong to another query. The new
  // results go back in the page, since `o` cannot be changed here.
  auto found = SearchView(ctx, c, o.search);
  if (!found) return found.error();
  Page page;
  page.rows = std::move(found->rows);
  page.searchResults = std::move(found->results);
  return page;
}

// The lists behind the search menu's rows: first what the search found (no request), then, as the view
// nears their end, 10 more at a time up to the list's total. What comes is kept with the search, so that
// the list comes back whole from the search menu.
template <class P, std::shared_ptr<const P> SearchResults::*Kept, std::optional<P> spotify::SearchResult::*Found,
          const char* Type, auto Build>
Result<Page> FetchFound(gctx::Context& ctx, commands::Commands& c, const Opened& o, const PageAt& at) {
  // Without a search there is nothing to list: an empty page, not an error.
  if (!o.searchResults) return Page{};
  // A reference into the results that `o` holds, not a copy; it may be null when the search
  // brought no such list.
  const std::shared_ptr<const P>& kept = (*o.searchResults).*Kept;
  Page page;
  if (at.offset == 0) {
    if (!kept) return page;
    page.rows = RowsOf(kept->items, Build);
    page.total = kept->total;
    // 10 items kept of a total of 25 means more can be asked for. An empty list ends here whatever
    // its total says, as there is nothing to go on from.
    page.more = !kept->items.empty() && static_cast<std::int64_t>(kept->items.size()) < kept->total;
    return page;
  }
  // `at.offset` must equal the number of items kept, because the answer is appended to them as it
  // comes: another offset would repeat or skip records.
  auto found = c.SearchFrom(ctx, o.search, Type, at.offset);
  if (!found) return found.error();
  // An answer without this kind of list counts as an empty part, which ends the paging below.
  P part = ((*found).*Found).value_or(P{});
  // The kept list is const and shared, so it is copied and the copy extended; whoever still holds
  // the old one sees no change.
  auto joined = std::make_shared<P>(kept ? *kept : P{});
  joined->items.insert(joined->items.end(), part.items.begin(), part.items.end());
  joined->total = part.total;
  joined->next = part.next;
  // The rows are those of the new part alone, while the search results carry the joined list.
  page.rows = RowsOf(part.items, Build);
  page.total = part.total;
  // Measured on the joined list: 10 kept and 10 new of 25 gives 20 < 25, so more follows; the next
  // 5 give 25 < 25 and end it. An empty part ends it too, or the same offset would be asked for
  // again and again.
  page.more = !part.items.empty() && static_cast<std::int64_t>(joined->items.size()) < part.total;
  // Copies the set of results but not the lists in it: these are held by shared pointers, and just
  // the one for this kind is replaced.
  auto results = std::make_shared<SearchResults>(*o.searchResults);
  (*results).*Kept = std::move(joined);
  page.searchResults = std::move(results);
  return page;
}

// Named arrays because a string literal cannot be a template argument for a `const char*`.
constexpr char kTrackType[] = "track";
constexpr char kAlbumType[] = "album";
constexpr char kArtistType[] = "artist";
constexpr char kPlaylistType[] = "playlist";
// Each instance is an ordinary function pointer, so it stands in the table beside the hand-written
// fetch functions.
constexpr auto FoundTracks = FetchFound<spotify::Paging<spotify::Track>, &SearchResults::Tracks,
                                        &spotify::SearchResult::tracks, kTrackType, &SearchTrackRow>;
constexpr auto FoundAlbums = FetchFound<spotify::Paging<spotify::SimplifiedAlbum>, &SearchResults::Albums,
                                        &spotify::SearchResult::albums, kAlbumType, &SearchAlbumRow>;
constexpr auto FoundArtists = FetchFound<spotify::Paging<spotify::Artist>, &SearchResults::Artists,
                                         &spotify::SearchResult::artists, kArtistType, &ArtistRow>;
constexpr auto FoundPlaylists = FetchFound<spotify::PlaylistPage, &SearchResults::Playlists,
                                           &spotify::SearchResult::playlists, kPlaylistType, &PlaylistRow>;

// The queue: the playing item first, then what plays next.
Result<Page> FetchQueue(gctx::Context& ctx, commands::Commands& c, const Opened&, const PageAt&) {
  auto queue = c.GetQueue(ctx);
  if (!queue) return queue.error();
  Page page;
  // An item that is neither a track nor an episode adds no row. An episode's row has a name and a
  // description but no id or record.
  auto add = [&page](const spotify::PlayableItem& item, bool now) {
    MainItem row;
    if (const spotify::Track* track = spotify::TrackOf(item)) {
      row = SearchTrackRow(*track);
    } else if (const spotify::Episode* episode = spotify::EpisodeOf(item)) {
      row.Name = episode->name;
      row.Desc = "episode - " + CompactDuration(episode->duration_ms);
    } else {
      return;
    }
    // Added after either kind of row is built, so that tracks and episodes are marked alike.
    if (now) row.Desc = "playing now · " + row.Desc;
    page.rows.emplace_back(std::move(row));
  };
  add(queue->currently_playing, true);
  for (const auto& item : queue->queue) add(item, false);
  // Counts the rows made, the playing item included, not the entries of the service's queue.
  page.total = static_cast<std::int64_t>(page.rows.size());
  return page;
}

// The playlist picker: "New playlist…", then every playlist the user may change, in library order.
Result<Page> FetchEditable(gctx::Context& ctx, commands::Commands& c, const Opened&, const PageAt&) {
  auto editable = commands::EditablePlaylists(c, ctx);
  if (!editable) return editable.error();
  Page page;
  page.rows.reserve(editable->size() + 1);
  // This row has to stay first: it carries no record, and PickPlaylist knows it by position 0.
  page.rows.emplace_back(NewPlaylistRow());
  for (const auto& playlist : *editable) page.rows.emplace_back(EditablePlaylistRow(playlist));
  return page;
}

// --- Selecting ---------------------------------------------------------------------------------------------

Selection SelectInMain(const MainItem& row, int, const Opened& opened) {
  if (RecordOf<SavedTracksPage>(row)) return OpenScreen{Mode::kTracks, opened};
  if (RecordOf<SavedAlbumsPage>(row)) return OpenScreen{Mode::kAlbums, opened};
  if (RecordOf<FollowedArtistsPage>(row)) return OpenScreen{Mode::kArtists, opened};
  if (const auto* p = RecordOf<spotify::SimplifiedPlaylist>(row)) {
    // The rest of Opened is kept, so the search text and its results are still there for the
    // screens that need them.
    Opened next = opened;
    next.playlist = *p;
    return OpenScreen{Mode::kPlaylist, std::move(next)};
  }
  // A row without a record, such as an unavailable playlist, selects nothing.
  return {};
}

// The target is a template parameter because the same album list view exists under the library, an
// artist and a search, each with its own way back in the table.
template <Mode Next>
Selection OpenAlbum(const MainItem& row, int, const Opened& opened) {
  const auto* album = RecordOf<spotify::SimplifiedAlbum>(row);
  if (album == nullptr) return {};
  Opened next = opened;
  // The row's record was slimmed when the row was built, so the opened album has no images or
  // href.
  next.album = *album;
  return OpenScreen{Next, std::move(next)};
}

template <Mode Next>
Selection OpenArtist(const MainItem& row, int, const Opened& opened) {
  const auto* artist = RecordOf<spotify::SimplifiedArtist>(row);
  if (artist == nullptr) return {};
  Opened next = opened;
  next.artist = *artist;
  return OpenScreen{Next, std::move(next)};
}

template <Mode Next>
Selection OpenPlaylist(const MainItem& row, int, const Opened& opened) {
  const auto* playlist = RecordOf<spotify::SimplifiedPlaylist>(row);
  if (playlist == nullptr) return {};
  Opened next = opened;
  next.playlist = *playlist;
  return OpenScreen{Next, std::move(next)};
}

Selection PlaySaved(const MainItem&, int position, const Opened&) { return PlayLiked{position}; }

// Relies on row and playlist positions being the same, which is why PlaylistItemRow gives a row
// even to an item that is unavailable.
Selection PlayInPlaylist(const MainItem&, int position, const Opened& opened) {
  return PlayInContext{opened.playlist.uri, position};
}

Selection PlayInAlbum(const MainItem&, int position, const Opened& opened) {
  return PlayInContext{opened.album.uri, position};
}

// Search results have no context URI to play in, so the track is started by its id and the
// position is not used.
Selection PlayFound(const MainItem& row, int, const Opened&) {
  if (!IsTrackRow(row)) return {};
  return PlayTrack{row.ID};
}

Selection NothingToSelect(const MainItem&, int, const Opened&) { return std::monostate{}; }

Selection SelectDevice(const MainItem& row, int, const Opened&) {
  const auto* device = RecordOf<spotify::Device>(row);
  if (device == nullptr) return {};
  return ChooseDevice{*device};
}

// A row of the queue: skipped to (the playing one is the first row).
Selection SkipToQueued(const MainItem&, int position, const Opened&) {
  if (position <= 0) return {};
  // With the playing item at row 0, the position is itself the number of steps: row 3 gives
  // SkipAhead{3}.
  return SkipAhead{position};
}

// A row of the playlist picker: that playlist, or (the first row) a new one.
Selection PickPlaylist(const MainItem& row, int position, const Opened&) {
  if (const auto* playlist = RecordOf<spotify::SimplifiedPlaylist>(row)) return ChoosePlaylist{*playlist};
  // No playlist in the choice stands for a new one.
  if (position == 0) return ChoosePlaylist{std::nullopt};
  return {};
}

// The results go along in `opened`, and FetchFound takes its first page from them without a
// request.
Selection SelectInSearch(const MainItem& row, int, const Opened& opened) {
  if (RecordOf<TracksPage>(row)) return OpenScreen{Mode::kSearchTracks, opened};
  if (RecordOf<AlbumsPage>(row)) return OpenScreen{Mode::kSearchAlbums, opened};
  if (RecordOf<ArtistsPage>(row)) return OpenScreen{Mode::kSearchArtists, opened};
  if (RecordOf<PlaylistsPage>(row)) return OpenScreen{Mode::kSearchPlaylists, opened};
  return {};
}

// --- The table ---------------------------------------------------------------------------------------------

constexpr std::size_t kScreens = 21;

// Rows must stand in the order of the Mode enum, since ScreenOf indexes by the mode's value; a new
// mode needs its row at the same place and a higher kScreens. The third column is the screen that
// Back leads to, and the flag after the fetch function is true where that function can report more
// pages. An empty title means that ScreenTitle works it out from what was opened.
const std::array<Screen, kScreens>& Table() {
  using M = Mode;
  // Built on the first call and kept for the whole run, so references to its rows stay valid.
  static const std::array<Screen, kScreens> table = {{
      {M::kMain, "main", std::nullopt, FetchMain, true, SelectInMain, "MELKO", ""},
      {M::kTracks, "tracks", M::kMain, FetchTracks, true, PlaySaved, "Saved Tracks", ""},
      {M::kAlbums, "albums", M::kMain, FetchAlbums, true, OpenAlbum<M::kAlbum>, "Albums", ""},
      {M::kAlbum, "album", M::kAlbums, FetchAlbumTracks, true, PlayInAlbum, "", "tracks"},
      {M::kArtists, "artists", M::kMain, FetchArtists, true, OpenArtist<M::kArtist>, "Artists", ""},
      {M::kArtist, "artist", M::kArtists, FetchArtistAlbums, true, OpenAlbum<M::kArtistAlbum>, "", "albums"},
      {M::kArtistAlbum, "artistalbum", M::kArtist, FetchAlbumTracks, true, PlayInAlbum, "", "tracks"},
      {M::kPlaylist, "playlist", M::kMain, FetchPlaylist, true, PlayInPlaylist, "", "tracks"},
      {M::kDevices, "devices", M::kMain, FetchDevices, false, SelectDevice, "Devices", ""},
      {M::kSearch, "search", M::kMain, FetchSearch, false, SelectInSearch, "", ""},
      {M::kSearchTracks, "searchtracks", M::kSearch, FoundTracks, true, PlayFound, "Tracks", ""},
      {M::kSearchAlbums, "searchalbums", M::kSearch, FoundAlbums, true, OpenAlbum<M::kSearchAlbum>, "Albums", ""},
      {M::kSearchAlbum, "searchalbum", M::kSearchAlbums, FetchAlbumTracks, true, PlayInAlbum, "", "tracks"},
      {M::kSearchArtists, "searchartists", M::kSearch, FoundArtists, true, OpenArtist<M::kSearchArtist>, "Artists", ""},
      {M::kSearchArtist, "searchartist", M::kSearchArtists, FetchArtistAlbums, true, OpenAlbum<M::kSearchArtistAlbum>,
       "", "albums"},
      {M::kSearchArtistAlbum, "searchartistalbum", M::kSearchArtist, FetchAlbumTracks, true, PlayInAlbum, "", "tracks"},
      // Spelt "lsits", as it always has been; not the same as "searchplaylist".
      {M::kSearchPlaylists, "searchplaylsits", M::kSearch, FoundPlaylists, true, OpenPlaylist<M::kSearchPlaylist>,
       "Playlists", ""},
      {M::kSearchPlaylist, "searchplaylist", M::kSearchPlaylists, FetchPlaylist, true, PlayInPlaylist, "", "tracks"},
      // Back leads to the screen it was opened from, whichever that was (MainModel::GoBack).
      {M::kNowPlaying, "nowplaying", std::nullopt, FetchNext, false, NothingToSelect, "Now playing", ""},
      {M::kQueue, "queue", M::kMain, FetchQueue, false, SkipToQueued, "Queue", ""},
      // Back returns to the screen it was opened from (MainModel::GoBack).
      {M::kPickPlaylist, "pickplaylist", std::nullopt, FetchEditable, false, PickPlaylist, "", ""},
  }};
  return table;
}

// The name of what a screen shows when it is not fixed: the playlist, album or artist opened.
std::string OpenedName(Mode mode, const Opened& opened) {
  // A screen whose title is empty in the table needs a case here, or its title is blank; kSearch
  // is the exception, as ScreenTitle handles it before.
  switch (mode) {
    case Mode::kPlaylist:
    case Mode::kSearchPlaylist:
      return opened.playlist.name;
    case Mode::kAlbum:
    case Mode::kArtistAlbum:
    case Mode::kSearchAlbum:
    case Mode::kSearchArtistAlbum:
      return opened.album.name;
    case Mode::kArtist:
    case Mode::kSearchArtist:
      return opened.artist.name;
    case Mode::kPickPlaylist:
      return "Add " + opened.adding + " to a playlist";
    default:
      return "";
  }
}

// True for the four lists behind the search menu, not for an album, artist or playlist opened from
// them: those are titled by their own name.
bool IsSearchList(Mode mode) {
  return mode == Mode::kSearchTracks || mode == Mode::kSearchAlbums || mode == Mode::kSearchArtists ||
         mode == Mode::kSearchPlaylists;
}

}  // namespace

std::string_view ModeName(Mode mode) { return ScreenOf(mode).name; }

// The match is exact, and an unknown name gives nullopt.
std::optional<Mode> ModeNamed(std::string_view name) {
  for (const Screen& screen : Table())
    if (screen.name == name) return screen.mode;
  return std::nullopt;
}

// The index is not checked, so `mode` must be one that has a row in the table.
const Screen& ScreenOf(Mode mode) { return Table()[static_cast<std::size_t>(mode)]; }

// Only a count of exactly 1 takes the singular: "0 tracks", "1 track", "2 tracks".
std::string Counted(std::int64_t count, std::string_view singular, std::string_view plural) {
  return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

std::string ScreenTitle(Mode mode, const Opened& opened, std::optional<std::int64_t> total) {
  const Screen& screen = ScreenOf(mode);
  // The main screen and the search menu show no total, even when one is given.
  if (mode == Mode::kMain) return std::string(screen.list_name);
  if (mode == Mode::kSearch) return "Search: " + opened.search;
  std::string name = screen.list_name.empty() ? OpenedName(mode, opened) : std::string(screen.list_name);
  // For the query "jazz" the track list becomes "Search: jazz · Tracks", and a total is added
  // after that.
  if (IsSearchList(mode)) name = "Search: " + opened.search + " · " + name;
  if (!total) return name;
  // Fixed lists already name what they count, so the bare number is enough: "Albums · 12".
  if (screen.unit.empty()) return name + " · " + std::to_string(*total);
  // The singular is the unit without its last letter, "tracks" to "track", so a unit in the table
  // must be a plural made with a plain "s". It is not empty here, as the line above has returned
  // for that case.
  const std::string plural(screen.unit);
  return name + " · " + Counted(*total, plural.substr(0, plural.size() - 1), plural);
}

std::string EmptyText(Mode mode) {
  switch (mode) {
    case Mode::kMain:
      return "Your library is empty: no saved tracks, albums, followed artists or playlists.";
    case Mode::kTracks:
      return "No saved tracks.";
    case Mode::kAlbums:
      return "No saved albums.";
    case Mode::kArtists:
      return "You follow no artists.";
    case Mode::kPlaylist:
    case Mode::kSearchPlaylist:
      return "This playlist is empty.";
    case Mode::kAlbum:
    case Mode::kArtistAlbum:
    case Mode::kSearchAlbum:
    case Mode::kSearchArtistAlbum:
      return "This album has no tracks.";
    case Mode::kArtist:
    case Mode::kSearchArtist:
      return "No albums by this artist.";
    case Mode::kDevices:
      return "No devices: open Spotify on a phone, computer or speaker, then press d again.";
    case Mode::kQueue:
      return "Nothing is playing and nothing is queued.";
    case Mode::kPickPlaylist:
      return "You have no playlists to add to.";
    // Covers the search menu, its four lists and the now playing screen.
    default:
      return "Nothing found.";
  }
}

}  // namespace melko::tui
