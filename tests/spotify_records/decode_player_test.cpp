// Decoding the player's answers: playback state, currently playing, queue, devices.
#include <gtest/gtest.h>

#include <cctype>

#include "spotify/records/device.hpp"
#include "spotify/records/player.hpp"
#include "spotify_records/fixture.hpp"

namespace melko::spotify {
namespace {

using testing::DecodeFixture;

// Decodes the player's answers and checks what is playing, on which device and in which context.
// KindOf folds the two lookups TrackOf and EpisodeOf into this enum, so that tables can state the
// expected kind of an item. A parameterised suite runs the same checks over several playback
// states, single tests then look deeper into one fixture each, and the last test uses inline JSON
// to fix how an episode is told from a track. Both lookups return null for an item of another
// kind, so tests assert the pointer before they read through it.
enum class Kind { Track, Episode, Nothing };

// Nothing is what remains when both lookups return null, as for an advert or an idle queue.
Kind KindOf(const PlayableItem& item) {
  if (TrackOf(item) != nullptr) return Kind::Track;
  if (EpisodeOf(item) != nullptr) return Kind::Episode;
  return Kind::Nothing;
}

// Expected values for one playback state. An optional set to nullopt is checked too: the decoded
// member must be absent, so a device volume of 0 would not satisfy it.
struct StateCase {
  const char* fixture;
  Kind kind;
  bool has_context;
  std::optional<std::string> device_id;
  std::optional<int> volume;
  std::optional<std::int64_t> progress_ms;
  std::string repeat_state;
};

// Names the fixture in a failure report; the struct's raw bytes would say nothing about which file
// to open.
void PrintTo(const StateCase& c, std::ostream* out) { *out << c.fixture; }

class SpotifyRecordsPlaybackState : public ::testing::TestWithParam<StateCase> {};

TEST_P(SpotifyRecordsPlaybackState, ItemKindContextAndDevice) {
  const StateCase& c = GetParam();
  const auto state = DecodeFixture<PlaybackState>(c.fixture);
  EXPECT_EQ(KindOf(state.item), c.kind);
  EXPECT_EQ(state.context.has_value(), c.has_context);
  // The device has to be present before the next two checks read through it. Progress and repeat
  // state belong to the state itself.
  ASSERT_TRUE(state.device.has_value());
  EXPECT_EQ(state.device->id, c.device_id);
  EXPECT_EQ(state.device->volume_percent, c.volume);
  EXPECT_EQ(state.progress_ms, c.progress_ms);
  EXPECT_EQ(state.repeat_state, c.repeat_state);
}

// The rows show that the parts vary independently. The sparse answer has a track but a device with
// neither id nor volume, and the advert has a device with id and volume but no item, context or
// progress. Code must not conclude from a missing item that there is no device, nor from a track
// that there is a context.
INSTANTIATE_TEST_SUITE_P(Fixtures, SpotifyRecordsPlaybackState,
                         ::testing::Values(StateCase{"playback_state_track.json", Kind::Track, true,
                                                     "21dac6b0e0a1f181870fdc9749b2656466557687", 69, 225564, "context"},
                                           StateCase{"playback_state_sparse.json", Kind::Track, false, std::nullopt,
                                                     std::nullopt, 1000, "off"},
                                           StateCase{"playback_state_local_file.json", Kind::Track, false,
                                                     "a6f3b5c0d9e8f7a6b5c4d3e2f1a0b9c8d7e6f5a4", 100, 5000, "track"},
                                           StateCase{"playback_state_episode.json", Kind::Episode, true,
                                                     "21dac6b0e0a1f181870fdc9749b2656466557687", 40, 60000, "off"},
                                           StateCase{"playback_state_ad.json", Kind::Nothing, false,
                                                     "21dac6b0e0a1f181870fdc9749b2656466557687", 69, std::nullopt,
                                                     "off"}),
                         [](const ::testing::TestParamInfo<StateCase>& param_info) {
                           // "playback_state_sparse.json" -> "PlaybackStateSparse"
                           std::string name;
                           // Starting with true capitalises the first letter of the name as well.
                           bool upper = true;
                           // Stopping at the dot drops the extension, since a dot is not allowed
                           // in a test name. Names must also be unique, so two fixtures that
                           // differ only in extension or underscores would clash.
                           for (const char* p = param_info.param.fixture; *p != '\0' && *p != '.'; ++p) {
                             // The underscore is not copied; it only marks the next character, so
                             // "_sparse" becomes "Sparse".
                             if (*p == '_') {
                               upper = true;
                               continue;
                             }
                             // std::toupper is undefined for negative values other than EOF, and
                             // char may be signed, hence the cast to unsigned char. It returns an
                             // int, which is cast back before it is appended.
                             name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
                             upper = false;
                           }
                           return name;
                         });

TEST(SpotifyRecordsPlayer, FullTrackKeepsEveryMemberTheStatusNeeds) {
  const auto state = DecodeFixture<PlaybackState>("playback_state_track.json");
  // TrackOf takes the whole state here and a bare item in KindOf.
  const Track* track = TrackOf(state);
  ASSERT_NE(track, nullptr);
  // Decoding leaves the title as sent, including the line separator U+2028 and the paragraph
  // separator U+2029. Code that prints a title on one line has to deal with them itself.
  EXPECT_EQ(track->name, "“Heroes” – Rock & Roll Café\u2028Live\u2029");
  EXPECT_EQ(track->id, "7Jh1bpe76CNTCgdgAdBw4Z");
  EXPECT_EQ(track->duration_ms, 371000);
  EXPECT_EQ(track->is_playable, true);
  ASSERT_TRUE(track->linked_from.has_value());
  // The track's own id and that of linked_from differ within one answer, so a match on only one of
  // them can miss the track.
  EXPECT_EQ(track->linked_from->id, "3xKsf9qdS1CyvXSMEid6g8");
  EXPECT_EQ(track->popularity, 71);
  EXPECT_EQ(track->external_ids, (ExternalIds{{"ean", "0123456789012"}, {"isrc", "USJT19900123"}}));
  EXPECT_FALSE(track->preview_url.has_value());  // sent as null
  ASSERT_TRUE(track->artists.has_value());
  ASSERT_EQ(track->artists->size(), 2u);
  EXPECT_EQ((*track->artists)[1].name, "Brian Eno");
  ASSERT_TRUE(track->album.has_value());
  EXPECT_EQ(track->album->release_date_precision, "day");
  EXPECT_EQ(track->album->total_tracks, 10);
  ASSERT_TRUE(track->album->images.has_value());
  EXPECT_EQ((*track->album->images)[1].height, 300);
  EXPECT_TRUE(state.shuffle_state);
  EXPECT_EQ(state.smart_shuffle, false);
  EXPECT_EQ(state.currently_playing_type, "track");
  // The value is far above 2147483647, the most a 32-bit integer holds, so timestamp needs a
  // 64-bit type.
  EXPECT_EQ(state.timestamp, 1766214000123);
}

// Members the restricted app profile leaves out stay absent; lists sent empty stay empty.
TEST(SpotifyRecordsPlayer, SparseTrackTellsAbsentFromEmpty) {
  const auto state = DecodeFixture<PlaybackState>("playback_state_sparse.json");
  const Track* track = TrackOf(state);
  ASSERT_NE(track, nullptr);
  // Absent must stay distinct from a value here: a missing popularity is not 0, and a missing
  // is_playable is not false.
  EXPECT_FALSE(track->popularity.has_value());
  EXPECT_FALSE(track->external_ids.has_value());
  EXPECT_FALSE(track->is_playable.has_value());
  EXPECT_FALSE(track->linked_from.has_value());
  ASSERT_TRUE(track->album.has_value());
  ASSERT_TRUE(track->album->artists.has_value());
  EXPECT_TRUE(track->album->artists->empty());
  ASSERT_TRUE(track->album->images.has_value());
  EXPECT_TRUE(track->album->images->empty());
  EXPECT_FALSE(track->album->album_group.has_value());
}

TEST(SpotifyRecordsPlayer, LocalFileHasNullIdsAndEmptyMaps) {
  const auto state = DecodeFixture<PlaybackState>("playback_state_local_file.json");
  const Track* track = TrackOf(state);
  ASSERT_NE(track, nullptr);
  EXPECT_TRUE(track->is_local);
  // Neither id nor href is available, which leaves the uri as the member that still identifies the
  // track.
  EXPECT_FALSE(track->id.has_value());
  EXPECT_FALSE(track->href.has_value());
  ASSERT_TRUE(track->external_urls.has_value());
  EXPECT_TRUE(track->external_urls->empty());
  // The uri stays in its encoded form: it says Garage+Tapes where the album name below has a
  // space.
  EXPECT_EQ(track->uri, "spotify:local:Local+Band:Garage+Tapes:Song+One:215");
  ASSERT_TRUE(track->album.has_value());
  EXPECT_EQ(track->album->name, "Garage Tapes");
  EXPECT_EQ(track->album->album_type, "");  // null in the answer
  EXPECT_FALSE(track->album->id.has_value());
}

TEST(SpotifyRecordsPlayer, EpisodeKeepsItsIdentity) {
  const auto state = DecodeFixture<PlaybackState>("playback_state_episode.json");
  // An episode is invisible to TrackOf, so code that asks only for a track would take this state
  // for one with nothing playing.
  EXPECT_EQ(TrackOf(state), nullptr);
  const Episode* episode = EpisodeOf(state.item);
  ASSERT_NE(episode, nullptr);
  EXPECT_EQ(episode->id, "512ojhOuo1ktJprKbVcKyQ");
  EXPECT_EQ(episode->uri, "spotify:episode:512ojhOuo1ktJprKbVcKyQ");
  EXPECT_EQ(episode->name, "Tape Machines");
  // 2685023 milliseconds are about 44 minutes and 45 seconds.
  EXPECT_EQ(episode->duration_ms, 2685023);
  EXPECT_EQ(SpotifyLink(*episode), "https://open.spotify.com/episode/512ojhOuo1ktJprKbVcKyQ");
}

// The service adds members over time: melko skips what it does not read, of whatever type,
// also inside the link and identifier maps.
TEST(SpotifyRecordsPlayer, MembersMelkoDoesNotReadAreSkippedWhateverTheirType) {
  const auto state = DecodeFixture<PlaybackState>("playback_state_extra_members.json");
  const Track* track = TrackOf(state);
  ASSERT_NE(track, nullptr);
  // Comparing the whole map shows that the additional entries were left out, not merely that the
  // spotify link survived.
  EXPECT_EQ(track->external_urls, (ExternalUrls{{"spotify", "https://open.spotify.com/track/7Jh1bpe76CNTCgdgAdBw4Z"}}));
  EXPECT_EQ(track->external_ids, (ExternalIds{{"isrc", "USJT19900123"}}));
  EXPECT_EQ(track->duration_ms, 371000);
  ASSERT_TRUE(state.context.has_value());
  // SpotifyLink is given a bare link map here and a whole album two lines below, and must find the
  // same link through both.
  EXPECT_EQ(SpotifyLink(state.context->external_urls), "https://open.spotify.com/album/4I5zzKYd2SKDgZ9DRf5LVk");
  ASSERT_TRUE(track->album.has_value());
  EXPECT_EQ(SpotifyLink(*track->album), "https://open.spotify.com/album/4I5zzKYd2SKDgZ9DRf5LVk");
  ASSERT_TRUE(state.device.has_value());
  EXPECT_EQ(state.device->volume_percent, 69);

  // The same body also decodes as the other record, so CurrentlyPlaying copes with the longer
  // answer too.
  const auto playing = DecodeFixture<CurrentlyPlaying>("playback_state_extra_members.json");
  ASSERT_NE(TrackOf(playing), nullptr);
  EXPECT_EQ(FirstArtistName(*TrackOf(playing)), "David Bowie");
}

TEST(SpotifyRecordsPlayer, CurrentlyPlaying) {
  const auto playing = DecodeFixture<CurrentlyPlaying>("currently_playing.json");
  // Playback is paused, yet item, context and progress are all there: is_playing says nothing
  // about whether an item exists.
  EXPECT_FALSE(playing.is_playing);
  EXPECT_EQ(playing.progress_ms, 3000);
  ASSERT_TRUE(playing.context.has_value());
  EXPECT_EQ(playing.context->type, "album");
  EXPECT_EQ(playing.context->uri, "spotify:album:1Jhs3FbMDo2Qj5gMHZQfCi");
  ASSERT_NE(TrackOf(playing), nullptr);
  EXPECT_EQ(TrackOf(playing)->id, "4iV5W9uYEdYUVa79Axb7Rh");
  EXPECT_EQ(FirstArtistName(*TrackOf(playing)), "New Order");
}

TEST(SpotifyRecordsPlayer, QueueHoldsTracksAndEpisodes) {
  const auto queue = DecodeFixture<Queue>("queue.json");
  EXPECT_EQ(KindOf(queue.currently_playing), Kind::Track);
  // The playing item is held apart from the list, so it is not among these two entries. The list
  // mixes kinds, and each entry has to be asked for its own.
  ASSERT_EQ(queue.queue.size(), 2u);
  EXPECT_EQ(KindOf(queue.queue[0]), Kind::Track);
  EXPECT_EQ(KindOf(queue.queue[1]), Kind::Episode);

  // An idle player is a normal answer, not an error: no item and an empty list.
  const auto idle = DecodeFixture<Queue>("queue_idle.json");
  EXPECT_EQ(KindOf(idle.currently_playing), Kind::Nothing);
  EXPECT_TRUE(idle.queue.empty());
}

TEST(SpotifyRecordsPlayer, DeviceListWithNullIdAndVolume) {
  const auto list = DecodeFixture<DeviceList>("devices.json");
  ASSERT_EQ(list.devices.size(), 2u);
  const Device& desktop = list.devices[0];
  EXPECT_EQ(desktop.id, "21dac6b0e0a1f181870fdc9749b2656466557687");
  EXPECT_FALSE(desktop.is_active);
  EXPECT_EQ(desktop.supports_volume, true);
  EXPECT_EQ(desktop.volume_percent, 69);
  const Device& sonos = list.devices[1];
  EXPECT_FALSE(sonos.id.has_value());
  EXPECT_FALSE(sonos.volume_percent.has_value());
  // Not sent means unknown; it must not be taken for a device that refuses volume changes.
  EXPECT_FALSE(sonos.supports_volume.has_value());
  // The active device is the one without an id, while the one with an id is inactive. Code that
  // picks the active device must therefore be ready to have no id to address it by.
  EXPECT_TRUE(sonos.is_active);
  EXPECT_TRUE(sonos.is_restricted);
  // The name is kept as sent, with its angle brackets and ampersand, so output that gives these
  // characters a meaning has to escape them.
  EXPECT_EQ(sonos.name, "Kitchen <Sonos> & Co");
}

TEST(SpotifyRecordsPlayer, DeviceFileWithOnlyAnId) {
  const auto device = DecodeFixture<Device>("device_file_id_only.json");
  // The id is enough for a Device to decode; the remaining members fall back to defaults or stay
  // absent.
  EXPECT_EQ(device.id, "21dac6b0e0a1f181870fdc9749b2656466557687");
  EXPECT_EQ(device.name, "");
  EXPECT_FALSE(device.volume_percent.has_value());
}

// Recognising an episode: by type, by an episode uri, or by the flag of the track-shaped form.
TEST(SpotifyRecordsPlayer, EpisodeRecognition) {
  struct Case {
    const char* json;
    Kind kind;
  };
  // One sign of an episode outweighs the others: an episode uri wins over the type track, and
  // episode set to true wins over both a track type and a track uri. The flag counts by its value,
  // so episode set to false leaves a track. An object without any sign is taken for a track, and
  // only null gives nothing.
  const Case cases[] = {
      {R"({"type":"track","uri":"spotify:track:4iV5W9uYEdYUVa79Axb7Rh"})", Kind::Track},
      {R"({"name":"no type at all"})", Kind::Track},
      {R"({"type":"episode","uri":"spotify:episode:512ojhOuo1ktJprKbVcKyQ"})", Kind::Episode},
      {R"({"type":"track","uri":"spotify:episode:512ojhOuo1ktJprKbVcKyQ"})", Kind::Episode},
      {R"({"type":"track","episode":true,"track":false,"uri":"spotify:track:x"})", Kind::Episode},
      {R"({"type":"track","episode":false,"track":true,"uri":"spotify:track:x"})", Kind::Track},
      {R"(null)", Kind::Nothing},
  };
  for (const Case& c : cases) {
    // The inner pair starts with a string, so nlohmann::json builds an object with the single key
    // item and not an array. Decode takes this parsed value, where DecodeText takes text.
    const auto playing = Decode<CurrentlyPlaying>(nlohmann::json{{"item", nlohmann::json::parse(c.json)}});
    // A row that fails to decode ends the whole test, since the next line reads through the
    // result. A wrong kind only fails its own row.
    ASSERT_TRUE(playing.ok()) << c.json << ": " << playing.error().message();
    EXPECT_EQ(KindOf(playing->item), c.kind) << c.json;
  }
}

}  // namespace
}  // namespace melko::spotify
