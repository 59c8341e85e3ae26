// How each Spotify record becomes a row: shared by the view builders and by paging, so that a row
// appended later looks and acts exactly like one of the first page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "spotify/records/album.hpp"
#include "spotify/records/artist.hpp"
#include "spotify/records/device.hpp"
#include "spotify/records/playlist.hpp"
#include "spotify/records/track.hpp"
#include "tui/main_item.hpp"

namespace melko::tui {

// A saved track: name, "artist - duration", the saved track itself.
MainItem SavedTrackRow(const spotify::SavedTrack& saved);
// A playlist entry: its track's (or episode's) name and "artist - duration", the entry itself.
MainItem PlaylistItemRow(const spotify::PlaylistItem& item);
// A track of an album.
MainItem AlbumTrackRow(const spotify::SimplifiedTrack& track);
// A track found by a search.
MainItem SearchTrackRow(const spotify::Track& track);
// A saved album: name and "artist, N tracks", carrying the album's simplified part.
MainItem SavedAlbumRow(const spotify::SavedAlbum& saved);
// An album of an artist: name and "album_type by artist".
MainItem ArtistAlbumRow(const spotify::SimplifiedAlbum& album);
// An album found by a search: name and "artist, release date".
MainItem SearchAlbumRow(const spotify::SimplifiedAlbum& album);
// An artist: name and "N followers, genres: a, b, popularity: N", each part only when the service sent
// it; carrying its simplified part.
MainItem ArtistRow(const spotify::Artist& artist);
// A device: name and "type, volume N%, playing now".
MainItem DeviceRow(const spotify::Device& device);
// A playlist: name and description; a null entry (a playlist the service no longer shows) becomes a row
// without a record, so that a page keeps its 50 rows.
MainItem PlaylistRow(const std::optional<spotify::SimplifiedPlaylist>& playlist);

// The playlist picker's first row: "New playlist…", which asks for a name.
MainItem NewPlaylistRow();
// A playlist the user may add to: its name and "collaborative · N tracks" (the count alone for their own).
MainItem EditablePlaylistRow(const spotify::SimplifiedPlaylist& playlist);

// One row per record, in order.
template <class Record, class Build>
Rows RowsOf(const std::vector<Record>& records, Build build) {
  Rows rows;
  rows.reserve(records.size());
  for (const Record& record : records) rows.emplace_back(build(record));
  return rows;
}

// A release date written as far as its precision goes: 2019-04-12, 2019-04 or 2019.
std::string ReleaseDate(const std::string& date, const std::string& precision);
// Genres separated by commas: "a, b, c"; none as "".
std::string GenreList(const std::optional<std::vector<std::string>>& genres);

}  // namespace melko::tui
