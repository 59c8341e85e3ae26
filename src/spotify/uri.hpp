// Spotify URIs and open links taken apart: "spotify:playlist:<id>" and
// "https://open.spotify.com/playlist/<id>?si=..." both give the type "playlist" and the id, and so
// do the older forms that name the owner, "spotify:user:<owner>:playlist:<id>" and
// "https://open.spotify.com/user/<owner>/playlist/<id>", which the service still sends at times.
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

// The playlist id of a playlist URI or link in any of its forms; nullopt for anything else.
std::optional<std::string> PlaylistIdOf(std::string_view text);

// True when both name the same playlist, whatever form each is written in.
bool SamePlaylist(std::string_view a, std::string_view b);

}  // namespace melko::spotify
