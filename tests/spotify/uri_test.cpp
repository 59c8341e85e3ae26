// Spotify URIs and open links in every form the service and users pass around.
#include "spotify/uri.hpp"

#include <gtest/gtest.h>

namespace melko::spotify {
namespace {

// Checks that SplitUri reduces a Spotify URI or open link to a type and an id, and that
// SamePlaylist and PlaylistIdOf see the same playlist whatever form names it. The first test walks
// a table of texts, where nullopt stands for a text that yields no parts. The second builds its
// texts from one id, so that mostly the form or the type differs.
TEST(SpotifyUri, EveryFormGivesTheTypeAndTheId) {
  struct Case {
    const char* text;
    std::optional<UriParts> parts;
  };
  // A playlist nested under a user wins over that user, but user:ada:collection still gives the
  // user ada. Links lose their query and a language segment such as intl-de. A playlist form with
  // nothing after the last colon gives no parts at all; it does not fall back to its owner.
  const Case cases[] = {
      {"spotify:track:4iV5W9uYEdYUVa79Axb7Rh", UriParts{"track", "4iV5W9uYEdYUVa79Axb7Rh"}},
      {"spotify:playlist:37i9dQZF1DX0XUsuxWHRQd", UriParts{"playlist", "37i9dQZF1DX0XUsuxWHRQd"}},
      // The older form that names the owner, which player contexts still carry at times.
      {"spotify:user:ada:playlist:37i9dQZF1DX0XUsuxWHRQd", UriParts{"playlist", "37i9dQZF1DX0XUsuxWHRQd"}},
      {"spotify:user:spotify:playlist:37i9dQZF1DX0XUsuxWHRQd", UriParts{"playlist", "37i9dQZF1DX0XUsuxWHRQd"}},
      {"spotify:user:ada", UriParts{"user", "ada"}},
      {"spotify:user:ada:collection", UriParts{"user", "ada"}},
      {"spotify:episode:512ojhOuo1ktJprKbVcKyQ", UriParts{"episode", "512ojhOuo1ktJprKbVcKyQ"}},
      {"https://open.spotify.com/track/4iV5W9uYEdYUVa79Axb7Rh?si=abc", UriParts{"track", "4iV5W9uYEdYUVa79Axb7Rh"}},
      {"https://open.spotify.com/intl-de/album/1DFixLWuPkv3KT3TnV35m3", UriParts{"album", "1DFixLWuPkv3KT3TnV35m3"}},
      {"https://open.spotify.com/user/ada/playlist/37i9dQZF1DX0XUsuxWHRQd?si=x",
       UriParts{"playlist", "37i9dQZF1DX0XUsuxWHRQd"}},
      {"https://open.spotify.com/user/ada", UriParts{"user", "ada"}},
      {"spotify:user:ada:playlist:", std::nullopt},
      {"spotify:track:", std::nullopt},
      {"spotify:", std::nullopt},
      {"https://example.org/track/4iV5W9uYEdYUVa79Axb7Rh", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto parts = SplitUri(c.text);
    // Agreement on presence comes first: past the continue both sides hold a value, so reading
    // c.parts is valid.
    ASSERT_EQ(parts.has_value(), c.parts.has_value()) << c.text;
    if (!parts) continue;
    EXPECT_EQ(parts->type, c.parts->type) << c.text;
    EXPECT_EQ(parts->id, c.parts->id) << c.text;
  }
}

TEST(SpotifyUri, PlaylistsCompareByIdWhateverTheirForm) {
  const std::string id = "37i9dQZF1DX0XUsuxWHRQd";
  EXPECT_TRUE(SamePlaylist("spotify:playlist:" + id, "spotify:user:ada:playlist:" + id));
  EXPECT_TRUE(SamePlaylist("https://open.spotify.com/playlist/" + id, "spotify:playlist:" + id));
  EXPECT_FALSE(SamePlaylist("spotify:playlist:" + id, "spotify:playlist:1DFixLWuPkv3KT3TnV35m3"));
  // The id alone is not enough: the same id under the type album is not this playlist.
  EXPECT_FALSE(SamePlaylist("spotify:album:" + id, "spotify:playlist:" + id));
  EXPECT_FALSE(SamePlaylist("", ""));
  EXPECT_EQ(PlaylistIdOf("spotify:user:ada:playlist:" + id), id);
  EXPECT_EQ(PlaylistIdOf("spotify:album:" + id), std::nullopt);
}

}  // namespace
}  // namespace melko::spotify
