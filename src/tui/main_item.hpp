// One row of the interface's list, the Spotify record it stands for, and the pages of one search.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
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

// The record behind a row; its kind decides what selecting the row, ctrl+r and c do.
// std::monostate: no record (a playlist the service no longer shows, for example).
using SpotifyItem =
    std::variant<std::monostate, spotify::SimplifiedPlaylist, spotify::SimplifiedAlbum, spotify::SimplifiedArtist,
                 spotify::SimplifiedTrack, spotify::Track, spotify::PlaylistItem, spotify::SavedTrack, spotify::Device,
                 SavedTracksPage, SavedAlbumsPage, FollowedArtistsPage, TracksPage, AlbumsPage, ArtistsPage,
                 PlaylistsPage>;

// One row: a title line and a description line, and what the row carries.
struct MainItem {
  std::string Name;                  // first line
  std::string Duration;              // track rows: the duration text
  spotify::SimplifiedArtist Artist;  // track rows: the first artist
  std::string ID;                    // track, album and artist rows: the object's id
  std::string Desc;                  // second line
  tui::SpotifyItem SpotifyItem;      // the record the row stands for
  // Track rows: what sorting and "go to album" read, kept beside the slimmed record.
  std::string AlbumId;
  std::string AlbumName;
  std::string AlbumUri;
  std::string AddedAt;  // RFC 3339, when the service said
  std::int64_t DurationMs = 0;

  // The first line.
  std::string Title() const { return Name; }
  // The second line.
  std::string Description() const { return Desc; }
  // What the list's filter matches: the name immediately followed by the description.
  std::string FilterValue() const { return Name + Desc; }
};

// The rows of a list as the list widget holds them.
using Rows = std::vector<term::Item>;

// The MainItem inside a list entry, or nullptr for an entry of another type (or none).
const MainItem* AsMainItem(const term::Item* item);

// The track or episode a row stands for, as a URI ("" for any other row).
std::string EntryUri(const MainItem& row);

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
