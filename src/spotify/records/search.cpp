/*
 * Decodes a search answer into separate page members; an absent kind leaves its target untouched.
 */
#include "spotify/records/search.hpp"

#include "spotify/records/json_reader.hpp"

namespace melko::spotify {

void from_json(const nlohmann::json& j, SearchResult& out) {
  const json_reader::ObjectReader r(j);
  r("albums", out.albums);
  r("artists", out.artists);
  r("playlists", out.playlists);
  r("tracks", out.tracks);
}

}  // namespace melko::spotify
