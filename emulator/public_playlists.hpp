// Other people's playlists as people make them: mostly one genre and its neighbours, a few
// of the global hits, some noise, named after an artist, a song, an album, a mood or a genre.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "emulator/catalogue.hpp"
#include "emulator/random.hpp"

namespace melko::emulator {

// Playlists made by many users, plus a few of Spotify's own (owner "spotify").
inline constexpr int kPlaylistsPerGenre = 40;
// Tracks that turn up in many playlists whatever their genre.
inline constexpr int kGlobalHits = 30;

std::vector<CataloguePlaylist> MakePublicPlaylists(Random& r, const std::vector<CatalogueArtist>& artists,
                                                   const std::vector<CatalogueAlbum>& albums,
                                                   const std::vector<CatalogueTrack>& tracks,
                                                   const std::vector<std::string>& genres,
                                                   const std::function<std::string()>& new_id);

}  // namespace melko::emulator
