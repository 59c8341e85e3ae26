// One row of the interface's list, the Spotify record it stands for, and the pages of one search.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "spotify/records/album.hpp"
#include "spotify/records/artist.hpp"
#include "spotify/records/device.hpp"
#include "spotify/records/paging.hpp"
#include "spotify/records/playlist.hpp"
#include "spotify/records/track.hpp"
#include "term/item.hpp"

namespace melko::tui {

// The pages that stand for a whole list: the main menu's library entries and the search categories.
// They are shared, never copied, so that a search menu row and SearchResults refer to the same page.
using SavedTracksPage = std::shared_ptr<const spotify::Paging<spotify::SavedTrack>>;
using SavedAlbumsPage = std::shared_ptr<const spotify::Paging<spotify::SavedAlbum>>;
using FollowedArtistsPage = std::shared_ptr<const spotify::CursorPaging<spotify::Artist>>;
using TracksPage = std::shared_ptr<const spotify::Paging<spotify::Track>>;
using AlbumsPage = std::shared_ptr<const spotify::Paging<spotify::SimplifiedAlbum>>;
using ArtistsPage = std::shared_ptr<const spotify::Paging<spotify::Artist>>;
using PlaylistsPage = std::shared_ptr<const spotify::PlaylistPage>;

// What a track or episode row keeps of its entry: what the row shows, sorts by and acts on. A long
// playlist holds tens of thousands of these, so the service's record itself is not kept, nor what
// follows from the row's id: its URI and its link are held only when they are not the usual ones.
struct TrackEntry {
  std::string uri;            // "" for spotify:track:<id> (spotify:episode:<id>); else as given (a local file)
  std::string link;           // "" for https://open.spotify.com/track/<id> (or none without an id); else as given
  std::string artist_id;      // the first artist ("" for none, or one not on Spotify)
  std::string artist_name;    //
  std::string album_id;       // "" when the service did not say (an album's own tracks) or it is not on Spotify
  std::string album_name;     //
  std::int64_t added_at = 0;  // when it was added, in seconds since 1970 (0: the service did not say)
  std::int64_t duration_ms = 0;
  bool episode = false;
  bool no_link = false;  // the service gave no link although the row has an id
};

// The record behind a row; its kind decides what selecting the row, ctrl+r and c do. The bigger records
// are shared rather than held, which keeps every row (a track row above all) small.
// std::monostate: no record (a playlist the service no longer shows, for example).
using SpotifyItem =
    std::variant<std::monostate, std::shared_ptr<const spotify::SimplifiedPlaylist>,
                 std::shared_ptr<const spotify::SimplifiedAlbum>, std::shared_ptr<const spotify::SimplifiedArtist>,
                 TrackEntry, spotify::Device, SavedTracksPage, SavedAlbumsPage, FollowedArtistsPage, TracksPage,
                 AlbumsPage, ArtistsPage, PlaylistsPage>;

// One row: a title line and a description line, and what the row carries.
struct MainItem {
  std::string Name;              // first line
  std::string ID;                // track, album and artist rows: the object's id
  std::string Desc;              // second line
  tui::SpotifyItem SpotifyItem;  // the record the row stands for

  // The first line.
  std::string Title() const { return Name; }
  // The second line.
  std::string Description() const { return Desc; }
  // What the list's filter matches: the name immediately followed by the description.
  std::string FilterValue() const { return Name + Desc; }
};

namespace detail {
template <class T, class Variant>
struct Holds;
template <class T, class... Kinds>
struct Holds<T, std::variant<Kinds...>> : std::bool_constant<(std::is_same_v<T, Kinds> || ...)> {};
}  // namespace detail

// The record of kind T a row carries (held or shared), or nullptr for a row of another kind.
template <class T>
const T* RecordOf(const MainItem& row) {
  if constexpr (detail::Holds<std::shared_ptr<const T>, SpotifyItem>::value) {
    const auto* shared = std::get_if<std::shared_ptr<const T>>(&row.SpotifyItem);
    return shared != nullptr ? shared->get() : nullptr;
  } else {
    return std::get_if<T>(&row.SpotifyItem);
  }
}

// The rows of a list as the list widget holds them.
using Rows = std::vector<term::Item>;

// The MainItem inside a list entry, or nullptr for an entry of another type (or none).
const MainItem* AsMainItem(const term::Item* item);

// The track or episode a row stands for, as a URI ("" for any other row).
std::string EntryUri(const MainItem& row);
// The web address of what a row stands for: its track, episode, album, artist or playlist; "" for
// rows without one (devices, the library and search pages, rows without a record).
std::string RowLink(const MainItem& row);
// Whether a row stands for a track (an episode or any other row does not).
bool IsTrackRow(const MainItem& row);

// The four result pages of one search, shared with the search menu's rows.
struct SearchResults {
  std::string query;  // what was searched for
  TracksPage Tracks;
  ArtistsPage Artists;
  PlaylistsPage Playlists;
  AlbumsPage Albums;
};

// Milliseconds brought to the nearest whole second (a half second up) and written with the unit letters
// h, m and s, leading zero units left out: 0s, 45s, 3m0s, 3m46s, 1h0m5s.
std::string CompactDuration(std::int64_t ms);

}  // namespace melko::tui
