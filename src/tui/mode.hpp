// The modes of the interface: which list is on screen, what selecting a row does and where going back leads.
#pragma once

#include <string>

namespace melko::tui {

// A mode is stored as its text.
using Mode = std::string;

namespace mode {
inline const Mode kMain = "main";                            // main menu
inline const Mode kTracks = "tracks";                        // saved tracks
inline const Mode kAlbums = "albums";                        // saved albums
inline const Mode kAlbum = "album";                          // tracks of a saved album
inline const Mode kArtists = "artists";                      // followed artists
inline const Mode kArtist = "artist";                        // albums of a followed artist
inline const Mode kArtistAlbum = "artistalbum";              // tracks of one of those albums
inline const Mode kPlaylist = "playlist";                    // tracks of a playlist of the main menu
inline const Mode kDevices = "devices";                      // the user's devices
inline const Mode kSearch = "search";                        // search menu
inline const Mode kSearchTracks = "searchtracks";            // tracks found
inline const Mode kSearchAlbums = "searchalbums";            // albums found
inline const Mode kSearchAlbum = "searchalbum";              // tracks of a found album
inline const Mode kSearchArtists = "searchartists";          // artists found
inline const Mode kSearchArtist = "searchartist";            // albums of a found artist
inline const Mode kSearchArtistAlbum = "searchartistalbum";  // tracks of one of those albums
// Spelt "lsits", as it always has been; compared exactly, and not the same as kSearchPlaylist.
inline const Mode kSearchPlaylists = "searchplaylsits";  // playlists found
inline const Mode kSearchPlaylist = "searchplaylist";    // tracks of a found playlist
}  // namespace mode

}  // namespace melko::tui
