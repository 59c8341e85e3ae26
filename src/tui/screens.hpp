// The interface's screens as one table: per screen its name, where going back leads, how a page of its rows
// is fetched, whether it pages, what selecting a row does, and its title line. Rows in, decisions out: the
// table knows nothing of the model, which carries its decisions out.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/error.hpp"
#include "commands/commands.hpp"
#include "gctx/context.hpp"
#include "spotify/records/album.hpp"
#include "spotify/records/artist.hpp"
#include "spotify/records/device.hpp"
#include "spotify/records/playlist.hpp"
#include "tui/main_item.hpp"

namespace melko::tui {

// Which list is on screen.
enum class Mode : std::uint8_t {
  kMain,               // main menu
  kTracks,             // saved tracks
  kAlbums,             // saved albums
  kAlbum,              // tracks of a saved album
  kArtists,            // followed artists
  kArtist,             // albums of a followed artist
  kArtistAlbum,        // tracks of one of those albums
  kPlaylist,           // tracks of a playlist of the main menu
  kDevices,            // the user's devices
  kSearch,             // search menu
  kSearchTracks,       // tracks found
  kSearchAlbums,       // albums found
  kSearchAlbum,        // tracks of a found album
  kSearchArtists,      // artists found
  kSearchArtist,       // albums of a found artist
  kSearchArtistAlbum,  // tracks of one of those albums
  kSearchPlaylists,    // playlists found
  kSearchPlaylist,     // tracks of a found playlist
  kNowPlaying,         // what plays, with its cover, and the tracks that play next
  kQueue,              // what plays now and next
  kPickPlaylist,       // the user's playlists to add a track to, "New playlist…" first
};

// How a track list is ordered.
enum class SortOrder : std::uint8_t { kService, kTitle, kArtist, kAlbum, kDateAdded, kDuration };
// "title", "date added", "as Spotify gives it" ...
std::string_view SortName(SortOrder order);
// True for the screens that list tracks.
bool IsTrackList(Mode mode);

// The mode's name ("main", "searchplaylsits", ...), as the command line and the logs write it.
std::string_view ModeName(Mode mode);
// The mode of that name, or nullopt.
std::optional<Mode> ModeNamed(std::string_view name);

// What was opened last: the screens below a playlist, album, artist or search read it.
struct Opened {
  spotify::SimplifiedPlaylist playlist;                // the playlist opened last
  spotify::SimplifiedArtist artist;                    // the artist opened last
  spotify::SimplifiedAlbum album;                      // the album opened last
  std::shared_ptr<const SearchResults> searchResults;  // the pages of the last search
  std::string search;                                  // the text of the last search
  std::string adding;                                  // the playlist picker: the name of the track it adds
};

// Which page a load asks for.
struct PageAt {
  int number = 1;                    // counted from 1, for lists fetched 50 at a time
  std::optional<std::string> after;  // the cursor the service gave, for lists paged by cursor
  int offset = 0;                    // entries of the list already there, for lists fetched in smaller steps
};

// One page of a screen's rows, and what the service said about the rest.
struct Page {
  Rows rows;
  std::optional<std::int64_t> total;                   // entries in the whole list, when the service says
  bool more = false;                                   // the service has further pages
  std::optional<std::string> after;                    // cursor of the next page, for lists paged by cursor
  std::shared_ptr<const SearchResults> searchResults;  // a search: the pages it found
  std::optional<int> paged;  // entries of the paged query among the rows, when not all of them are
  std::string problem;       // what went wrong with a part that was left out
};

// Fetches page `at` of a screen with what was opened.
using PageFetch = Result<Page> (*)(gctx::Context&, commands::Commands&, const Opened&, const PageAt&);

// What selecting a row asks for.
struct OpenScreen {
  Mode mode;      // the screen to open
  Opened opened;  // what it is opened with
};
struct PlayInContext {
  std::string uri;  // the playlist or album
  int position;     // the track's place in it
};
struct PlayLiked {
  int position;  // the track's place among the saved tracks
};
struct PlayTrack {
  std::string id;  // a found track: queued, then skipped to
};
struct ChooseDevice {
  spotify::Device device;
};
struct SkipAhead {
  int count;  // tracks to skip to reach the row
};
struct ChoosePlaylist {
  std::optional<spotify::SimplifiedPlaylist> playlist;  // none: "New playlist…", a name is typed
};
using Selection = std::variant<std::monostate, OpenScreen, PlayInContext, PlayLiked, PlayTrack, ChooseDevice, SkipAhead,
                               ChoosePlaylist>;

// What selecting `row` at `position` asks for, given what is open.
using SelectRule = Selection (*)(const MainItem& row, int position, const Opened& opened);

// One screen.
struct Screen {
  Mode mode;
  std::string_view name;       // the mode's name
  std::optional<Mode> back;    // where going back leads; none: back does nothing here
  PageFetch fetch;             // its rows
  bool pages;                  // loads further pages as the view nears the end
  SelectRule select;           // what selecting a row does
  std::string_view list_name;  // how the title line names the list ("Saved Tracks"); "" takes it from `opened`
  std::string_view unit;       // what the count counts ("tracks"), "" for none
};

// The row of `mode`.
const Screen& ScreenOf(Mode mode);

// The title line of a screen: "Saved Tracks · 120", "Workout · 80 tracks", "Search: miles".
std::string ScreenTitle(Mode mode, const Opened& opened, std::optional<std::int64_t> total);

// What the title line says when a screen has no rows.
std::string EmptyText(Mode mode);

// "1 track", "2 tracks": a count with its noun, singular for one.
std::string Counted(std::int64_t count, std::string_view singular, std::string_view plural);

}  // namespace melko::tui
