// The small helpers callers use on records.
#include <gtest/gtest.h>

#include "spotify/records/artist.hpp"
#include "spotify/records/common.hpp"
#include "spotify/records/track.hpp"

namespace melko::spotify {
namespace {

// Only the "spotify" key counts. No map, an empty map and a map with just another key all give an
// empty string, so callers need no check before printing the link.
TEST(SpotifyRecordsHelpers, SpotifyLink) {
  struct Case {
    std::optional<ExternalUrls> urls;
    std::string expected;
  };
  const Case cases[] = {
      {std::nullopt, ""},
      {ExternalUrls{}, ""},
      {ExternalUrls{{"other", "https://example.org/x"}}, ""},
      {ExternalUrls{{"spotify", "https://open.spotify.com/track/x"}}, "https://open.spotify.com/track/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(SpotifyLink(c.urls), c.expected);
}

TEST(SpotifyRecordsHelpers, FirstArtistName) {
  SimplifiedArtist first;
  first.name = "New Order";
  SimplifiedArtist second;
  second.name = "Joy Division";
  EXPECT_EQ(FirstArtistName(std::optional<std::vector<SimplifiedArtist>>{}), "");
  // The inner vector makes this an optional that does hold a list, an empty one, unlike the unset
  // optional above. Both must give "", so the helper may not read a first element without
  // checking.
  EXPECT_EQ(FirstArtistName(std::optional<std::vector<SimplifiedArtist>>{std::vector<SimplifiedArtist>{}}), "");
  // Two names are given so that the result shows the first is taken and the names are not joined.
  EXPECT_EQ(FirstArtistName(std::optional<std::vector<SimplifiedArtist>>{{first, second}}), "New Order");
}

TEST(SpotifyRecordsHelpers, SimplifiedPartOfATrack) {
  Track track;
  track.id = "4iV5W9uYEdYUVa79Axb7Rh";
  track.name = "Blue Monday";
  track.duration_ms = 448000;
  track.external_urls = ExternalUrls{{"spotify", "https://open.spotify.com/track/4iV5W9uYEdYUVa79Axb7Rh"}};
  track.popularity = 50;
  const SimplifiedTrack simplified = Simplified(track);
  EXPECT_EQ(simplified.id, track.id);
  EXPECT_EQ(simplified.name, track.name);
  EXPECT_EQ(simplified.duration_ms, 448000);
  // Here SpotifyLink takes the record itself instead of its urls, which also shows that
  // external_urls was copied into the simplified form.
  EXPECT_EQ(SpotifyLink(simplified), "https://open.spotify.com/track/4iV5W9uYEdYUVa79Axb7Rh");
}

}  // namespace
}  // namespace melko::spotify
