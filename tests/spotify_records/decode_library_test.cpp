// Decoding library and catalogue answers: saved tracks and albums, album tracks, an
// artist's albums, followed artists, search, recommendations, the user and error bodies.
#include <gtest/gtest.h>

#include "spotify/records/album.hpp"
#include "spotify/records/artist.hpp"
#include "spotify/records/error_object.hpp"
#include "spotify/records/recommendations.hpp"
#include "spotify/records/search.hpp"
#include "spotify/records/track.hpp"
#include "spotify/records/user.hpp"
#include "spotify_records/fixture.hpp"

namespace melko::spotify {
namespace {

using testing::DecodeFixture;

// Decodes stored answers into records and checks the members one by one. DecodeFixture turns a
// file name straight into the record, so the tests read members without unwrapping a Result. Much
// of the checking separates absent from empty: an optional without a value means the service did
// not say, an empty list means it said there are none. ASSERT guards presence and size where later
// lines read through them, while EXPECT lets a test go on and report further differences.
TEST(SpotifyRecordsLibrary, SavedTracksPage) {
  const auto page = DecodeFixture<Paging<SavedTrack>>("saved_tracks_page.json");
  EXPECT_EQ(page.total, 143);
  EXPECT_EQ(page.limit, 50);
  EXPECT_EQ(page.offset, 0);
  // total, limit and next are kept as sent and not worked out from items: the fixture holds two
  // items, yet the next page starts at offset 0 + 50 = 50.
  EXPECT_EQ(page.next, "https://api.spotify.com/v1/me/tracks?offset=50&limit=50");
  EXPECT_FALSE(page.previous.has_value());
  ASSERT_EQ(page.items.size(), 2u);

  const SavedTrack& saved = page.items[0];
  EXPECT_EQ(saved.added_at, "2025-07-29T21:11:55Z");
  EXPECT_EQ(saved.track.id, "2EqlS6tkEnglzr7tkKAAYD");
  ASSERT_TRUE(saved.track.album.has_value());
  EXPECT_EQ(saved.track.album->name, "Abbey Road");
  // The whole map is compared, so an additional identifier would fail as well as a missing one.
  EXPECT_EQ(saved.track.external_ids, (ExternalIds{{"isrc", "GBAYE0601690"}}));

  const Track& local = page.items[1].track;
  EXPECT_TRUE(local.is_local);
  // A local file has no id, so code that uses the id as a key has to cope with its absence.
  EXPECT_FALSE(local.id.has_value());
  ASSERT_TRUE(local.artists.has_value());
  // The artists list is present, yet there is no name to give; FirstArtistName answers with empty
  // text.
  EXPECT_EQ(FirstArtistName(local), "");
  ASSERT_TRUE(local.album.has_value());
  EXPECT_EQ(local.album->release_date, "");
}

TEST(SpotifyRecordsLibrary, SavedAlbumCarriesItsTrackPage) {
  const auto page = DecodeFixture<Paging<SavedAlbum>>("saved_albums_page.json");
  ASSERT_EQ(page.items.size(), 1u);
  const Album& album = page.items[0].album;
  EXPECT_EQ(album.name, "Power, Corruption & Lies");
  EXPECT_EQ(FirstArtistName(album), "New Order");
  ASSERT_TRUE(album.tracks.has_value());
  // total counts the album's tracks, not those on this page: 12 against the single item held here.
  EXPECT_EQ(album.tracks->total, 12);
  ASSERT_EQ(album.tracks->items.size(), 1u);
  EXPECT_EQ(album.tracks->items[0].name, "Age of Consent");
  EXPECT_EQ(album.label, "Factory");
  ASSERT_TRUE(album.genres.has_value());
  EXPECT_TRUE(album.genres->empty());
  EXPECT_EQ(album.external_ids, (ExternalIds{{"upc", "0825646291953"}}));
  EXPECT_EQ(Simplified(album).id, "2up3OPMp9Tb4dAKM2erWXQ");
}

TEST(SpotifyRecordsLibrary, AlbumTracksWithRelinking) {
  const auto page = DecodeFixture<Paging<SimplifiedTrack>>("album_tracks_page.json");
  ASSERT_EQ(page.items.size(), 2u);
  EXPECT_EQ(page.items[0].is_playable, true);
  EXPECT_FALSE(page.items[0].linked_from.has_value());
  EXPECT_FALSE(page.items[0].is_explicit);
  // is_playable is optional, so it is compared with false. EXPECT_FALSE on the optional would ask
  // only whether a value is present, and would fail here because there is one.
  EXPECT_EQ(page.items[1].is_playable, false);
  ASSERT_TRUE(page.items[1].linked_from.has_value());
  EXPECT_EQ(page.items[1].linked_from->uri, "spotify:track:0aBcDeFgHiJkLmNoPqRsTu");
  EXPECT_TRUE(page.items[1].is_explicit);
}

TEST(SpotifyRecordsLibrary, ArtistAlbumsGroupOnlyWhenSent) {
  const auto page = DecodeFixture<Paging<SimplifiedAlbum>>("artist_albums_page.json");
  ASSERT_EQ(page.items.size(), 2u);
  EXPECT_EQ(page.items[0].album_group, "album");
  EXPECT_EQ(page.items[0].album_type, "album");
  // album_group stays absent although album_type is known; the one is not filled in from the
  // other.
  EXPECT_FALSE(page.items[1].album_group.has_value());
  EXPECT_EQ(page.items[1].album_type, "compilation");
  EXPECT_EQ(page.items[1].release_date_precision, "year");
}

TEST(SpotifyRecordsLibrary, FollowedArtistsCursorPages) {
  const auto first = DecodeFixture<FollowedArtists>("followed_artists.json");
  ASSERT_TRUE(first.artists.has_value());
  const CursorPaging<Artist>& page = *first.artists;
  EXPECT_EQ(page.total, 83);
  ASSERT_TRUE(page.cursors.has_value());
  EXPECT_EQ(page.cursors->after, "7CajNmpbOovFoOoasH2HaY");
  ASSERT_EQ(page.items.size(), 2u);

  const Artist& bowie = page.items[0];
  ASSERT_TRUE(bowie.followers.has_value());
  EXPECT_EQ(bowie.followers->total, 10503512);
  EXPECT_EQ(bowie.genres, (std::vector<std::string>{"art rock", "glam rock"}));
  EXPECT_EQ(bowie.popularity, 77);
  EXPECT_EQ(Simplified(bowie).name, "David Bowie");
  EXPECT_EQ(Simplified(bowie).id, "0oSGxfWSnnOXhD2fKuz2Gy");

  // Followers and popularity were not sent for this artist, which must not be read as zero. The
  // genres were sent as an empty list.
  const Artist& restricted = page.items[1];
  EXPECT_FALSE(restricted.followers.has_value());
  EXPECT_FALSE(restricted.popularity.has_value());
  ASSERT_TRUE(restricted.genres.has_value());
  EXPECT_TRUE(restricted.genres->empty());

  // The last page still has its cursors object, only without after. A loop over the pages has to
  // stop on the missing after or next, not on missing cursors.
  const auto last = DecodeFixture<FollowedArtists>("followed_artists_last_page.json");
  ASSERT_TRUE(last.artists.has_value());
  ASSERT_TRUE(last.artists->cursors.has_value());
  EXPECT_FALSE(last.artists->cursors->after.has_value());
  EXPECT_FALSE(last.artists->next.has_value());
  EXPECT_TRUE(last.artists->items.empty());
}

TEST(SpotifyRecordsLibrary, SearchKeepsNullPlaylistEntries) {
  const auto result = DecodeFixture<SearchResult>("search.json");
  // Each optional converts to whether it holds a value, so this one assertion guards the
  // dereferences of all four kinds below.
  ASSERT_TRUE(result.tracks && result.artists && result.albums && result.playlists);
  EXPECT_EQ(result.tracks->total, 120);
  // at() throws on an empty list, which GoogleTest reports as a failure, so no size check is
  // needed first.
  EXPECT_EQ(result.tracks->items.at(0).album->name, "Blue Monday");
  // The date comes without a day and stays text; code that expects year, month and day cannot
  // parse it.
  EXPECT_EQ(result.albums->items.at(0).release_date, "1983-03");
  EXPECT_FALSE(result.artists->items.at(0).followers.has_value());

  const PlaylistPage& playlists = *result.playlists;
  ASSERT_EQ(playlists.items.size(), 2u);  // the null entry still counts
  // Entries are optional so that positions match the answer. Dropping the null would move "Factory
  // Records" from index 1 to index 0.
  EXPECT_FALSE(playlists.items[0].has_value());
  ASSERT_TRUE(playlists.items[1].has_value());
  EXPECT_EQ(playlists.items[1]->name, "Factory Records");
  EXPECT_EQ(ItemCount(*playlists.items[1]), 88);
}

TEST(SpotifyRecordsLibrary, SearchWithOneKindLeavesTheOthersAbsent) {
  // Tracks were searched and gave no hits, so the page is present and empty; an absent page means
  // that kind is not in the answer.
  const auto result = DecodeText<SearchResult>(R"({"tracks":{"href":"h","items":[],"limit":10,"offset":0,"total":0}})");
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_TRUE(result->tracks.has_value());
  EXPECT_FALSE(result->albums.has_value());
  EXPECT_FALSE(result->artists.has_value());
  EXPECT_FALSE(result->playlists.has_value());
}

TEST(SpotifyRecordsLibrary, Recommendations) {
  const auto rec = DecodeFixture<Recommendations>("recommendations.json");
  ASSERT_EQ(rec.seeds.size(), 1u);
  EXPECT_EQ(rec.seeds[0].after_filtering_size, 250);
  EXPECT_EQ(rec.seeds[0].initial_pool_size, 250);
  // The seed type keeps the service's capitals, so a comparison with "track" would not match.
  EXPECT_EQ(rec.seeds[0].type, "TRACK");
  ASSERT_EQ(rec.tracks.size(), 2u);
  EXPECT_EQ(rec.tracks[0].id, "1mqlc0vEP9mU1kZgTi6LIQ");
  EXPECT_EQ(rec.tracks[1].id, "2uTr1v0xW9y8Z7a6B5c4D3");
}

TEST(SpotifyRecordsLibrary, PrivateUserInBothProfiles) {
  const auto personal = DecodeFixture<PrivateUser>("me_personal.json");
  EXPECT_EQ(personal.id, "ada");
  EXPECT_EQ(personal.account_id, "aB3dE5fG7h");
  // An absent product means that the profile does not tell, not that the account lacks a
  // subscription.
  EXPECT_FALSE(personal.product.has_value());
  EXPECT_FALSE(personal.country.has_value());
  EXPECT_FALSE(personal.followers.has_value());

  const auto legacy = DecodeFixture<PrivateUser>("me_legacy.json");
  EXPECT_EQ(legacy.id, "1112264649");
  EXPECT_FALSE(legacy.display_name.has_value());
  EXPECT_FALSE(legacy.account_id.has_value());
  EXPECT_EQ(legacy.product, "premium");
  ASSERT_TRUE(legacy.followers.has_value());
  EXPECT_EQ(legacy.followers->total, 3);
}

TEST(SpotifyRecordsLibrary, WebApiErrorBodies) {
  // nullopt in a row is an expectation of its own: the body must leave that member without a
  // value.
  struct Case {
    const char* fixture;
    std::optional<int> status;
    std::optional<std::string> message;
    std::optional<std::string> reason;
  };
  const Case cases[] = {
      {"error_no_active_device.json", 404, "Player command failed: No active device found", "NO_ACTIVE_DEVICE"},
      {"error_bare.json", 403, std::nullopt, std::nullopt},
      {"error_quota.json", 429, "Too many requests", "QUOTA_EXCEEDED"},
  };
  for (const Case& c : cases) {
    const auto error = DecodeFixture<WebApiError>(c.fixture);
    // Two optionals are equal when both are empty or both hold the same value, so the bare body
    // needs no branch of its own.
    EXPECT_EQ(error.status, c.status) << c.fixture;
    EXPECT_EQ(error.message, c.message) << c.fixture;
    EXPECT_EQ(error.reason, c.reason) << c.fixture;
  }
}

TEST(SpotifyRecordsLibrary, AccountsErrorBody) {
  const auto error = DecodeFixture<AccountsError>("accounts_error.json");
  // Here error is a string, while WebApiError expects an object under the same key and fails on
  // this shape. The caller therefore has to pick the record by the endpoint it asked.
  EXPECT_EQ(error.error, "invalid_grant");
  EXPECT_EQ(error.error_description, "Refresh token revoked");
}

}  // namespace
}  // namespace melko::spotify
