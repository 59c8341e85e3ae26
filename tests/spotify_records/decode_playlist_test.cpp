// Decoding playlists in the service's older and newer forms and melko's own radio file.
#include <gtest/gtest.h>

#include "spotify/records/playlist.hpp"
#include "spotify_records/fixture.hpp"

namespace melko::spotify {
namespace {

using testing::DecodeFixture;

// The checks go by position, so the fixture must keep its five entries in this order: both
// members, the older member alone, emptied content, an episode, a local file.
TEST(SpotifyRecordsPlaylist, ItemsPageReadsItemOrTrackMember) {
  const auto page = DecodeFixture<Paging<PlaylistItem>>("playlist_items_page.json");
  // DecodeFixture hands back a default record when decoding fails, so the size has to be asserted
  // before entries 0 to 4 are indexed.
  ASSERT_EQ(page.items.size(), 5u);
  EXPECT_EQ(page.total, 5);

  // Both members: the newer "item" wins over the deprecated copy.
  const Track* both = TrackOf(page.items[0]);
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->name, "Blue Monday");
  EXPECT_EQ(page.items[0].added_by->id, "1112264649");

  // Only the older "track" member.
  const Track* legacy = TrackOf(page.items[1]);
  ASSERT_NE(legacy, nullptr);
  EXPECT_EQ(legacy->id, "2EqlS6tkEnglzr7tkKAAYD");

  // Content gone: no item, no adder, no date, still an entry.
  EXPECT_TRUE(IsEmpty(page.items[2].item));
  EXPECT_EQ(TrackOf(page.items[2]), nullptr);
  EXPECT_FALSE(page.items[2].added_at.has_value());
  EXPECT_FALSE(page.items[2].added_by.has_value());

  // An episode is no track.
  EXPECT_EQ(TrackOf(page.items[3]), nullptr);
  ASSERT_NE(EpisodeOf(page.items[3].item), nullptr);
  EXPECT_EQ(EpisodeOf(page.items[3].item)->id, "512ojhOuo1ktJprKbVcKyQ");

  // A local file is a track with a null id.
  EXPECT_TRUE(page.items[4].is_local);
  ASSERT_NE(TrackOf(page.items[4]), nullptr);
  EXPECT_FALSE(TrackOf(page.items[4])->id.has_value());
}

// Each row is a whole entry cut down to the members that matter, which also shows that an entry
// decodes with everything else absent, down to "{}".
TEST(SpotifyRecordsPlaylist, ItemMemberPrecedence) {
  struct Case {
    const char* json;
    const char* expected_name;  // nullptr: no track
  };
  // A missing and a null "item" both fall back to "track". An item that holds other content does
  // not: with episode "ep" in "item" and track "old" in "track", the result is no track at all,
  // not "old".
  const Case cases[] = {
      {R"({"item":{"type":"track","name":"new"}})", "new"},
      {R"({"track":{"type":"track","name":"old"}})", "old"},
      {R"({"item":{"type":"track","name":"new"},"track":{"type":"track","name":"old"}})", "new"},
      {R"({"item":null,"track":{"type":"track","name":"old"}})", "old"},
      {R"({"item":{"type":"episode","name":"ep"},"track":{"type":"track","name":"old"}})", nullptr},
      {R"({"item":null,"track":null})", nullptr},
      {R"({})", nullptr},
  };
  for (const Case& c : cases) {
    const auto item = DecodeText<PlaylistItem>(c.json);
    // An ASSERT ends the whole test, not just this round, so the text of the row goes into the
    // message to tell which case stopped it.
    ASSERT_TRUE(item.ok()) << c.json << ": " << item.error().message();
    const Track* track = TrackOf(*item);
    if (c.expected_name == nullptr) {
      EXPECT_EQ(track, nullptr) << c.json;
    } else {
      ASSERT_NE(track, nullptr) << c.json;
      EXPECT_EQ(track->name, c.expected_name) << c.json;
    }
  }
}

TEST(SpotifyRecordsPlaylist, MyPlaylistsCountersAndNullEntries) {
  const auto page = DecodeFixture<PlaylistPage>("my_playlists_page.json");
  // The total counts the whole list, 57, while this page carries five entries, so the two numbers
  // are checked apart.
  EXPECT_EQ(page.total, 57);
  ASSERT_EQ(page.items.size(), 5u);
  // A null entry stays in the page as an empty optional. Dropping it would shift the later
  // playlists to other indexes.
  EXPECT_FALSE(page.items[1].has_value());

  struct Case {
    std::size_t index;
    std::int64_t count;
    bool has_items;
    bool has_tracks;
  };
  // Index 1 is left out because it is the null entry. Index 2 tells an empty playlist from one
  // without a counter, since ItemCount gives 0 for both and only has_items differs. At index 4 the
  // older total is null, so the expected 3 comes from the newer member.
  const Case cases[] = {
      {0, 12, true, true},  // both counters
      {2, 0, true, false},  // newer counter only, empty playlist
      {3, 7, false, true},  // older counter only
      {4, 3, true, true},   // older counter with a null total
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(page.items[c.index].has_value()) << c.index;
    const SimplifiedPlaylist& playlist = *page.items[c.index];
    EXPECT_EQ(ItemCount(playlist), c.count) << c.index;
    EXPECT_EQ(playlist.items.has_value(), c.has_items) << c.index;
    EXPECT_EQ(playlist.tracks.has_value(), c.has_tracks) << c.index;
  }

  // The playlist with the older counter only also covers unset values: description, visibility and
  // image height must stay empty optionals instead of turning into "", false or 0.
  const SimplifiedPlaylist& old_shared = *page.items[3];
  EXPECT_FALSE(old_shared.description.has_value());
  EXPECT_FALSE(old_shared.is_public.has_value());
  EXPECT_TRUE(old_shared.collaborative);
  ASSERT_TRUE(old_shared.images.has_value());
  EXPECT_FALSE((*old_shared.images)[0].height.has_value());

  // The tags and the ampersand belong to the expected value: the description is not reduced to
  // plain text.
  EXPECT_EQ(page.items[0]->description, "Songs for <b>Mondays</b> & more");
  // Comparing the optional with true checks presence and value at once, as an empty optional
  // equals neither true nor false.
  EXPECT_EQ(page.items[0]->is_public, true);
  // An empty description is kept apart from a missing one: "" here, no value for index 3 above.
  EXPECT_EQ(page.items[2]->description, "");
  EXPECT_FALSE(page.items[2]->owner->display_name.has_value());
}

// The two totals differ on purpose, 5 against 9, so the result shows which one was read. With
// neither member the count is 0 and not an error.
TEST(SpotifyRecordsPlaylist, ItemCountPrefersTheNewerCounter) {
  const auto playlist = DecodeText<SimplifiedPlaylist>(R"({"items":{"total":5},"tracks":{"total":9}})");
  ASSERT_TRUE(playlist.ok()) << playlist.error().message();
  EXPECT_EQ(ItemCount(*playlist), 5);
  const auto neither = DecodeText<SimplifiedPlaylist>(R"({"name":"x"})");
  ASSERT_TRUE(neither.ok());
  EXPECT_EQ(ItemCount(*neither), 0);
}

TEST(SpotifyRecordsPlaylist, CreatedPlaylistHasItemsPageOnly) {
  const auto playlist = DecodeFixture<Playlist>("playlist_created.json");
  EXPECT_EQ(playlist.id, "5Xq0aVh3pZfGgV2cQ8mYtE");
  EXPECT_EQ(playlist.uri, "spotify:playlist:5Xq0aVh3pZfGgV2cQ8mYtE");
  EXPECT_EQ(playlist.is_public, false);
  ASSERT_TRUE(playlist.followers.has_value());
  EXPECT_EQ(playlist.followers->total, 0);
  EXPECT_TRUE(playlist.items.has_value());
  EXPECT_FALSE(playlist.tracks.has_value());
  // ItemsPage returns a pointer that is null when the playlist has no page, so it is asserted
  // before the limit is read through it.
  ASSERT_NE(ItemsPage(playlist), nullptr);
  EXPECT_EQ(ItemsPage(playlist)->limit, 100);
  EXPECT_EQ(ItemCount(playlist), 0);
}

TEST(SpotifyRecordsPlaylist, RadioFilesOfEarlierRunsStillRead) {
  const auto old = DecodeFixture<Playlist>("radio_file_old.json");
  EXPECT_EQ(old.id, "6rqhFgbbKwnb9MLmUQDhG6");
  EXPECT_EQ(old.uri, "spotify:playlist:6rqhFgbbKwnb9MLmUQDhG6");
  EXPECT_FALSE(old.images.has_value());  // written as null
  EXPECT_FALSE(old.items.has_value());
  ASSERT_TRUE(old.tracks.has_value());
  // This compares addresses, not contents: ItemsPage must point at the record's own tracks member,
  // so the page lives only as long as the playlist.
  EXPECT_EQ(ItemsPage(old), &*old.tracks);
  EXPECT_EQ(old.tracks->next, "");

  // A file with an id and uri but no page in either form still decodes. Callers of ItemsPage have
  // to expect null for it.
  const auto minimal = DecodeFixture<Playlist>("radio_file_minimal.json");
  EXPECT_EQ(minimal.id, "6rqhFgbbKwnb9MLmUQDhG6");
  EXPECT_EQ(minimal.uri, "spotify:playlist:6rqhFgbbKwnb9MLmUQDhG6");
  EXPECT_EQ(ItemsPage(minimal), nullptr);
}

TEST(SpotifyRecordsPlaylist, SimplifiedFormOfAFullPlaylist) {
  auto playlist = DecodeFixture<Playlist>("playlist_created.json");
  // The fixture's own count is 0, which ItemCount also gives when no counter exists. Raising it to
  // 4 makes the last check prove that the counter was carried over.
  playlist.items->total = 4;
  const SimplifiedPlaylist simplified = Simplified(playlist);
  EXPECT_EQ(simplified.id, playlist.id);
  EXPECT_EQ(simplified.name, "Blue Monday - autoradio");
  EXPECT_EQ(simplified.owner->id, "ada");
  ASSERT_TRUE(simplified.items.has_value());
  EXPECT_EQ(simplified.items->href, playlist.items->href);
  EXPECT_FALSE(simplified.tracks.has_value());
  EXPECT_EQ(ItemCount(simplified), 4);
}

}  // namespace
}  // namespace melko::spotify
