// The JSON melko writes from records: the status output, the device file and list, and the
// radio playlist file, compared as exact text after melko::WriteJson.
#include <gtest/gtest.h>

#include "base/json_writer.hpp"
#include "spotify/records/device.hpp"
#include "spotify/records/player.hpp"
#include "spotify/records/playlist.hpp"
#include "spotify_records/fixture.hpp"

namespace melko::spotify {
namespace {

using testing::DecodeFixture;
using testing::ReadFixture;

// Turns a value into the text melko would write. A failed write is reported and yields an empty
// string, so the comparison in the calling test fails too.
std::string Write(const OrderedJson& value) {
  const Result<std::string> text = WriteJson(value, JsonLayout::Indented);
  // EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in a
  // function that returns a string.
  EXPECT_TRUE(text.ok()) << (text.ok() ? "" : text.error().message());
  return text.ok() ? text.value() : std::string();
}

// The keys come in the order the object iterates them, which for OrderedJson is the order of
// insertion. Comparing the result with a list therefore checks the layout as well as the set of
// members.
std::vector<std::string> KeysOf(const OrderedJson& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// The comparison is by exact text, so a moved member, another indentation or an added line end
// breaks it even when the JSON means the same.
TEST(SpotifyRecordsEncode, StatusOfAFullTrackMatchesGolden) {
  const auto state = DecodeFixture<PlaybackState>("playback_state_track.json");
  EXPECT_EQ(Write(EncodeStatus(state)), ReadFixture("golden/status_track.json"));
}

TEST(SpotifyRecordsEncode, StatusOfASparseTrackMatchesGolden) {
  const auto state = DecodeFixture<PlaybackState>("playback_state_sparse.json");
  EXPECT_EQ(Write(EncodeStatus(state)), ReadFixture("golden/status_sparse.json"));
}

// Single members of the status output for the other playback shapes.
TEST(SpotifyRecordsEncode, StatusMembersForOtherShapes) {
  // A pointer names a path through the output: "/item/artists/0/name" is the name in the first
  // element of the item's artists.
  struct Case {
    const char* fixture;
    const char* pointer;
    const char* expected;  // JSON text of the member
  };
  // The rows fix which empty form each member takes. For a local file the item has {} for its
  // maps, "" for its strings and [] for its markets, yet the external_urls of the context is null.
  // An ad has null for the whole item while progress and device are still written.
  const Case cases[] = {
      {"playback_state_local_file.json", "/item/external_urls", "{}"},
      {"playback_state_local_file.json", "/item/external_ids", "{}"},
      {"playback_state_local_file.json", "/item/id", R"("")"},
      {"playback_state_local_file.json", "/item/album/album_type", R"("")"},
      {"playback_state_local_file.json", "/item/album/available_markets", "[]"},
      {"playback_state_local_file.json", "/item/artists/0/external_urls", "{}"},
      {"playback_state_local_file.json", "/context", R"({"external_urls":null,"href":"","type":"","uri":""})"},
      {"playback_state_episode.json", "/item/type", R"("episode")"},
      {"playback_state_episode.json", "/item/id", R"("512ojhOuo1ktJprKbVcKyQ")"},
      {"playback_state_episode.json", "/item/duration_ms", "2685023"},
      // The show stands where a track's artist would, and comes again as the episode's own.
      {"playback_state_episode.json", "/item/artists/0/name", R"("Studio Talk")"},
      {"playback_state_episode.json", "/item/artists/0/uri", R"("spotify:show:38bS44xjbVVZ3No3ByF1dJ")"},
      {"playback_state_episode.json", "/item/show/name", R"("Studio Talk")"},
      {"playback_state_episode.json", "/item/album/name", R"("")"},
      {"playback_state_episode.json", "/context/type", R"("show")"},
      {"playback_state_ad.json", "/item", "null"},
      {"playback_state_ad.json", "/progress_ms", "0"},
      {"playback_state_ad.json", "/device/volume_percent", "69"},
  };
  for (const Case& c : cases) {
    const OrderedJson status = EncodeStatus(DecodeFixture<PlaybackState>(c.fixture));
    const auto pointer = OrderedJson::json_pointer(c.pointer);
    // The path is asserted first because at() throws on a missing one, which would end the test
    // without naming the row.
    ASSERT_TRUE(status.contains(pointer)) << c.fixture << " " << c.pointer;
    // dump() gives JSON text, so an expected string carries its own quotes. That keeps an empty
    // string, written as two quotes, apart from null and from {}.
    EXPECT_EQ(status.at(pointer).dump(), c.expected) << c.fixture << " " << c.pointer;
  }
}

TEST(SpotifyRecordsEncode, StatusWithoutDeviceOrItemKeepsTheLayout) {
  // A state with nothing set still produces all eight members in their fixed order. A missing item
  // becomes null, but a missing device becomes an object with its six usual keys, so readers can
  // look inside it without a check.
  const OrderedJson status = EncodeStatus(PlaybackState{});
  EXPECT_EQ(KeysOf(status), (std::vector<std::string>{"timestamp", "context", "progress_ms", "is_playing", "item",
                                                      "device", "shuffle_state", "repeat_state"}));
  EXPECT_TRUE(status["item"].is_null());
  EXPECT_EQ(KeysOf(status["device"]),
            (std::vector<std::string>{"id", "is_active", "is_restricted", "name", "type", "volume_percent"}));
}

// The device file is both written and read by melko, so the test pins the text and then decodes it
// again to see that the id survives.
TEST(SpotifyRecordsEncode, DeviceFileLayoutAndReadBack) {
  const auto list = DecodeFixture<DeviceList>("devices.json");
  ASSERT_EQ(list.devices.size(), 2u);
  const std::string file = Write(EncodeDevice(list.devices[0]));
  // The indented layout uses one space per level and ends at the closing brace, with no newline
  // after it.
  EXPECT_EQ(file,
            "{\n"
            " \"id\": \"21dac6b0e0a1f181870fdc9749b2656466557687\",\n"
            " \"is_active\": false,\n"
            " \"is_restricted\": false,\n"
            " \"name\": \"DESKTOP-BKC5SIK\",\n"
            " \"type\": \"Computer\",\n"
            " \"volume_percent\": 69\n"
            "}");
  const auto back = DecodeText<Device>(file);
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(back->id, list.devices[0].id);
}

TEST(SpotifyRecordsEncode, DeviceListMatchesGolden) {
  const auto list = DecodeFixture<DeviceList>("devices.json");
  EXPECT_EQ(Write(EncodeDevices(list.devices)), ReadFixture("golden/devices.json"));
  // An empty list stays on one line as "[]" even in the indented layout.
  EXPECT_EQ(Write(EncodeDevices({})), "[]");
}

TEST(SpotifyRecordsEncode, RadioFileOfACreatedPlaylistMatchesGolden) {
  const auto playlist = DecodeFixture<Playlist>("playlist_created.json");
  const std::string file = Write(EncodeRadioPlaylist(playlist));
  EXPECT_EQ(file, ReadFixture("golden/radio_created.json"));

  // The file must also serve as input: reading it back has to give the same id and uri and a page
  // that ItemsPage can find.
  const auto back = DecodeText<Playlist>(file);
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(back->id, playlist.id);
  EXPECT_EQ(back->uri, playlist.uri);
  ASSERT_NE(ItemsPage(*back), nullptr);
}

// Checks which members a radio file has and in what order, for a playlist with the older page,
// with no page and with the newer page.
TEST(SpotifyRecordsEncode, RadioFileMemberOrder) {
  const std::vector<std::string> older_layout = {
      "collaborative", "description", "external_urls", "href", "id",        "images", "name",
      "owner",         "public",      "snapshot_id",   "uri",  "followers", "tracks"};
  const OrderedJson old = EncodeRadioPlaylist(DecodeFixture<Playlist>("radio_file_old.json"));
  EXPECT_EQ(KeysOf(old), older_layout);
  EXPECT_EQ(old["tracks"]["href"], "https://api.spotify.com/v1/playlists/6rqhFgbbKwnb9MLmUQDhG6/tracks");

  // Values the playlist lacks are written as null and not left out, so even the smallest file
  // shows all thirteen members of the older layout.
  const OrderedJson minimal = EncodeRadioPlaylist(DecodeFixture<Playlist>("radio_file_minimal.json"));
  EXPECT_EQ(KeysOf(minimal), older_layout);
  EXPECT_TRUE(minimal["tracks"].is_null());
  EXPECT_TRUE(minimal["owner"].is_null());
  EXPECT_TRUE(minimal["description"].is_null());

  // The newer "items" member goes after everything else. The older order stays unchanged in front
  // of it, and "tracks" is still written for a playlist that has only "items".
  std::vector<std::string> with_items = older_layout;
  with_items.push_back("items");
  EXPECT_EQ(KeysOf(EncodeRadioPlaylist(DecodeFixture<Playlist>("playlist_created.json"))), with_items);
}

TEST(SpotifyRecordsEncode, RadioFilePageEntries) {
  // The minimal playlist has no page of its own, so whatever appears under "tracks" in the output
  // must come from the items page set here.
  auto playlist = DecodeFixture<Playlist>("radio_file_minimal.json");
  playlist.items = DecodeFixture<Paging<PlaylistItem>>("playlist_items_page.json");
  const OrderedJson file = EncodeRadioPlaylist(playlist);
  const OrderedJson& entries = file["tracks"]["items"];
  ASSERT_EQ(entries.size(), 5u);
  // An entry is written with the older member name "track" alone, even though entry 0 of the
  // fixture was read from "item".
  EXPECT_EQ(KeysOf(entries[0]), (std::vector<std::string>{"added_at", "added_by", "is_local", "track"}));
  EXPECT_EQ(entries[0]["track"]["name"], "Blue Monday");
  EXPECT_TRUE(entries[2]["track"].is_null());
  EXPECT_TRUE(entries[2]["added_by"].is_null());
  // Episodes go under "track" as well, and the type member is what tells them from tracks.
  EXPECT_EQ(entries[3]["track"]["type"], "episode");
  // The same page is written twice, once under each name, and the two copies must be equal.
  EXPECT_EQ(file["items"], file["tracks"]);

  // The written entries read back as the same kinds.
  const auto back = DecodeText<Playlist>(Write(file));
  ASSERT_TRUE(back.ok()) << back.error().message();
  const Paging<PlaylistItem>* page = ItemsPage(*back);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->items.size(), 5u);
  // Entry 0 must come back as a track, entry 2 as empty and entry 3 as an episode, which shows
  // that the older member name loses none of the kinds.
  EXPECT_NE(TrackOf(page->items[0]), nullptr);
  EXPECT_TRUE(IsEmpty(page->items[2].item));
  EXPECT_NE(EpisodeOf(page->items[3].item), nullptr);
}

}  // namespace
}  // namespace melko::spotify
