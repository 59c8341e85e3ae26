// Wrongly typed members fail with the record and the member's path; missing, null and
// unknown members do not.
#include <gtest/gtest.h>

#include <functional>

#include "spotify/records/device.hpp"
#include "spotify/records/error_object.hpp"
#include "spotify/records/player.hpp"
#include "spotify/records/playlist.hpp"
#include "spotify/records/search.hpp"
#include "spotify/records/track.hpp"
#include "spotify_records/fixture.hpp"

namespace melko::spotify {
namespace {

// The error text of decoding `text` as T, or "" when it decoded.
template <class T>
std::string ErrorOf(std::string_view text) {
  // The Result holds either the record or an error. Only the error text matters here, so a decoded
  // record is dropped.
  const Result<T> decoded = DecodeText<T>(text);
  return decoded.ok() ? std::string() : decoded.error().message();
}

// One row of the wrong-type table. The record type lives only inside decode, which holds ErrorOf
// instantiated for Track, Device and so on, so rows about different records share one struct and
// one test body.
struct WrongTypeCase {
  const char* json;
  std::function<std::string(std::string_view)> decode;
  const char* expected;
};

// GoogleTest finds this function through the namespace of the parameter type, so it has to stay
// beside WrongTypeCase. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const WrongTypeCase& c, std::ostream* out) { *out << c.json; }

class SpotifyRecordsWrongType : public ::testing::TestWithParam<WrongTypeCase> {};

TEST_P(SpotifyRecordsWrongType, NamesRecordAndMember) {
  const WrongTypeCase& c = GetParam();
  // The whole message is compared, so the record name, the path and both type names must match.
  // Dots lead into members and brackets hold zero-based positions: in the row with two artists,
  // element 0 decodes and the number 5 in element 1 gives track.artists[1].name.
  EXPECT_EQ(c.decode(c.json), c.expected) << c.json;
}

// The rows also fix where tolerance ends. A playlist page accepts a null entry, so [null,3] fails
// at items[1], while a page of saved tracks already fails at items[0]. In a link map the number
// under apple is skipped and only the array under spotify is reported. A JSON number can still be
// refused: 1.5 is not an integer and 10000000000 is out of range. Paged answers are named paging
// in the message, whatever their items are.
INSTANTIATE_TEST_SUITE_P(
    Inline, SpotifyRecordsWrongType,
    ::testing::Values(
        WrongTypeCase{R"({"duration_ms":"371000"})", ErrorOf<Track>,
                      "spotify: decode track.duration_ms: expected number, got string"},
        WrongTypeCase{R"({"duration_ms":1.5})", ErrorOf<Track>,
                      "spotify: decode track.duration_ms: expected integer, got number 1.5"},
        WrongTypeCase{R"({"explicit":1})", ErrorOf<Track>,
                      "spotify: decode track.explicit: expected boolean, got number"},
        WrongTypeCase{R"({"artists":{}})", ErrorOf<Track>, "spotify: decode track.artists: expected array, got object"},
        WrongTypeCase{R"({"artists":[{"name":"a"},{"name":5}]})", ErrorOf<Track>,
                      "spotify: decode track.artists[1].name: expected string, got number"},
        WrongTypeCase{R"({"album":"Abbey Road"})", ErrorOf<Track>,
                      "spotify: decode track.album: expected object, got string"},
        WrongTypeCase{R"({"album":{"images":[{"url":"u","height":"640"}]}})", ErrorOf<Track>,
                      "spotify: decode track.album.images[0].height: expected number, got string"},
        WrongTypeCase{R"({"external_urls":{"spotify":7}})", ErrorOf<Track>,
                      "spotify: decode track.external_urls.spotify: expected string, got number"},
        WrongTypeCase{R"({"context":{"external_urls":{"apple":7,"spotify":["x"]}}})", ErrorOf<PlaybackState>,
                      "spotify: decode playback_state.context.external_urls.spotify: expected string, got array"},
        WrongTypeCase{R"({"external_ids":["isrc"]})", ErrorOf<Track>,
                      "spotify: decode track.external_ids: expected object, got array"},
        WrongTypeCase{R"({"is_active":"true"})", ErrorOf<Device>,
                      "spotify: decode device.is_active: expected boolean, got string"},
        WrongTypeCase{R"({"volume_percent":10000000000})", ErrorOf<Device>,
                      "spotify: decode device.volume_percent: integer 10000000000 out of range"},
        WrongTypeCase{R"({"item":[]})", ErrorOf<PlaybackState>,
                      "spotify: decode playback_state.item: expected object, got array"},
        WrongTypeCase{R"({"context":{"uri":1}})", ErrorOf<CurrentlyPlaying>,
                      "spotify: decode currently_playing.context.uri: expected string, got number"},
        WrongTypeCase{R"({"item":{"type":"episode","duration_ms":"x"}})", ErrorOf<PlaylistItem>,
                      "spotify: decode playlist_item.item.duration_ms: expected number, got string"},
        WrongTypeCase{R"({"items":[null,3]})", ErrorOf<PlaylistPage>,
                      "spotify: decode paging.items[1]: expected object, got number"},
        WrongTypeCase{R"({"items":[null]})", ErrorOf<Paging<SavedTrack>>,
                      "spotify: decode paging.items[0]: expected object, got null"},
        WrongTypeCase{R"({"playlists":{"items":[{"items":{"total":"3"}}]}})", ErrorOf<SearchResult>,
                      "spotify: decode search_result.playlists.items[0].items.total: expected number, got string"},
        WrongTypeCase{R"({"error":"invalid_grant"})", ErrorOf<WebApiError>,
                      "spotify: decode error_object.error: expected object, got string"},
        WrongTypeCase{R"({"error":{"status":"404"}})", ErrorOf<WebApiError>,
                      "spotify: decode error_object.error.status: expected number, got string"},
        WrongTypeCase{R"([{"id":"x"}])", ErrorOf<Device>, "spotify: decode device: expected object, got array"},
        WrongTypeCase{R"(null)", ErrorOf<Playlist>, "spotify: decode playlist: expected object, got null"},
        WrongTypeCase{R"("text")", ErrorOf<Paging<SavedTrack>>, "spotify: decode paging: expected object, got string"}),
    [](const ::testing::TestParamInfo<WrongTypeCase>& param_info) {
      // GoogleTest allows no punctuation such as braces or quotes in a test name, so the JSON
      // cannot serve as one. The index gives Case0, Case1 and so on; a row inserted in the middle
      // renumbers those after it.
      return "Case" + std::to_string(param_info.index);
    });

TEST(SpotifyRecordsDecodeErrors, WrongTypeDeepInRealShapedAnswers) {
  // One bad member fails the whole page: the caller gets the error for items[1] and no partial
  // list.
  EXPECT_EQ(ErrorOf<Paging<SavedTrack>>(testing::ReadFixture("saved_tracks_page_wrong_type.json")),
            "spotify: decode paging.items[1].track.duration_ms: expected number, got string");
  EXPECT_EQ(ErrorOf<PlaybackState>(testing::ReadFixture("playback_state_wrong_type.json")),
            "spotify: decode playback_state.device.volume_percent: expected number, got string");
}

TEST(SpotifyRecordsDecodeErrors, TextThatIsNotJson) {
  // The text breaks off after the colon, so it fails in the parser, before any member is looked
  // at.
  const std::string error = ErrorOf<Device>(R"({"id":)");
  // rfind with position 0 can match only at the very start, so a result of 0 means the message
  // begins with this prefix. The rest comes from the parser, which is why only a fragment of it is
  // checked.
  EXPECT_EQ(error.rfind("spotify: decode device: ", 0), 0u) << error;
  EXPECT_NE(error.find("parse error"), std::string::npos) << error;
  EXPECT_NE(ErrorOf<Device>(""), "");
}

// Null and missing members leave the defaults; unknown members are ignored.
TEST(SpotifyRecordsDecodeErrors, NullMissingAndExtraMembersDecode) {
  const auto track = DecodeText<Track>(
      R"({"name":null,"id":null,"duration_ms":null,"artists":null,"album":null,"popularity":null,
          "external_urls":{"spotify":null},"restrictions":{"reason":"market"},"future":{"x":[1,2]}})");
  // The message is evaluated only when the assertion fails, so error() is not called on a decoded
  // record. Stopping here also keeps the lines below from reading a record that does not exist.
  ASSERT_TRUE(track.ok()) << track.error().message();
  // Plain members such as name and duration_ms fall back to their defaults, so null cannot be told
  // from a default value there. Optional members keep that difference.
  EXPECT_EQ(track->name, "");
  EXPECT_FALSE(track->id.has_value());
  EXPECT_EQ(track->duration_ms, 0);
  EXPECT_FALSE(track->artists.has_value());
  EXPECT_FALSE(track->album.has_value());
  EXPECT_FALSE(track->popularity.has_value());
  // The object itself was sent, so the map is present; its null spotify link adds no entry.
  ASSERT_TRUE(track->external_urls.has_value());
  EXPECT_TRUE(track->external_urls->empty());

  const auto empty = DecodeText<PlaybackState>("{}");
  ASSERT_TRUE(empty.ok()) << empty.error().message();
  // item has an empty state of its own, asked through IsEmpty, while device is an optional.
  EXPECT_TRUE(IsEmpty(empty->item));
  EXPECT_FALSE(empty->device.has_value());

  // Whole-valued floats are integers.
  const auto device = DecodeText<Device>(R"({"volume_percent":40.0})");
  ASSERT_TRUE(device.ok()) << device.error().message();
  // What counts is the value, not how the number is written: 40.0 passes here, while 1.5 is
  // refused in the table above.
  EXPECT_EQ(device->volume_percent, 40);
}

}  // namespace
}  // namespace melko::spotify
