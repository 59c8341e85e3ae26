// The answer of GET search with the four kinds melko asks for.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "spotify/records/album.hpp"
#include "spotify/records/artist.hpp"
#include "spotify/records/paging.hpp"
#include "spotify/records/playlist.hpp"
#include "spotify/records/track.hpp"

namespace melko::spotify {

// Only the kinds asked for come back, so each page may be missing. Playlist entries may be
// null (playlists the service no longer lets the app see).
struct SearchResult {
  static constexpr std::string_view kJsonName = "search_result";
  std::optional<Paging<SimplifiedAlbum>> albums;
  std::optional<Paging<Artist>> artists;
  std::optional<PlaylistPage> playlists;
  std::optional<Paging<Track>> tracks;
};

void from_json(const nlohmann::json& j, SearchResult& out);

}  // namespace melko::spotify
