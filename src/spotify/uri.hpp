// Spotify URIs and open links taken apart: "spotify:playlist:<id>" and
// "https://open.spotify.com/playlist/<id>?si=..." both give the type "playlist" and the id.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace melko::spotify {

struct UriParts {
  std::string type;  // track, album, artist, playlist, ...
  std::string id;
};

// The type and id of a Spotify URI or open link; nullopt when `text` is neither or names no id.
std::optional<UriParts> SplitUri(std::string_view text);

}  // namespace melko::spotify
