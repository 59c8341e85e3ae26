// me/player: devices, playback state, transfer and the commands. Profile: personal (the player
// behaves the same in both profiles); a fixed clock moved by AdvanceClock makes progress exact.
#include <gtest/gtest.h>

#include "emulator_client.hpp"

namespace melko::emulator::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Drives the player endpoints under a clock that stands still, so emulator time moves just by what
// AdvanceClock adds and positions can be compared to the millisecond. The fixture boots the
// personal profile with this clock; TwoDevices sets up a laptop and a phone, and PlayAlbum starts
// an album on the laptop. Tests then send commands over HTTP and check the result through the
// answers and through emu().Player(), the emulator's own view. A device must exist before playback
// is started, which is why PlayAlbum calls TwoDevices itself.
class FixedClock final : public Clock {
 public:
  WallTime Now() const override { return WallTime{1767225600, 0}; }
};

class EmulatorPlayer : public EmulatorFixture {
 protected:
  void SetUp() override {
    Options o;
    o.clock = std::make_shared<FixedClock>();
    Boot(Profile::Personal, o);
  }

  // Two devices (none active unless asked) and returns their ids.
  std::vector<std::string> TwoDevices(bool first_active = false) {
    DeviceSetup laptop;
    laptop.name = "Laptop";
    laptop.is_active = first_active;
    laptop.volume_percent = 40;
    DeviceSetup phone;
    phone.name = "Phone";
    phone.type = "Smartphone";
    // Gives VolumeRules a device that refuses volume commands.
    phone.supports_volume = false;
    WorldSetup s;
    s.devices = std::vector<DeviceSetup>{laptop, phone};
    auto r = emu().Apply(s);
    EXPECT_TRUE(r.ok());
    // The ids come back in setup order, so ids[0] is the laptop and ids[1] the phone; the tests
    // rely on this.
    return r->device_ids;
  }

  // The i-th long-player of the catalogue (singles are too short for these tests).
  const CatalogueAlbum& Album(std::size_t i) {
    for (const auto& a : emu().catalogue().albums()) {
      // The countdown runs only for entries of type "album", because && skips i-- for the others.
      // With i = 1 the first long-player lowers i to 0 and the second one is returned.
      if (a.album_type == "album" && i-- == 0) return a;
    }
    // The method returns a reference into the catalogue, so an index past the last long-player has
    // to throw.
    throw std::out_of_range("album");
  }
  static std::string Uri(const std::string& id) { return "spotify:track:" + id; }
  static std::string AlbumUri(const CatalogueAlbum& a) { return "spotify:album:" + a.id; }
  // Expects an id from the catalogue, since the result of FindTrack is dereferenced without a
  // check.
  int Duration(const std::string& track_id) { return emu().catalogue().FindTrack(track_id)->duration_ms; }

  // Plays album `i` from `offset` on the first of two devices.
  void PlayAlbum(std::size_t i, int offset) {
    // The laptop is made active first, so the play request below needs no device_id.
    TwoDevices(true);
    const Answer a = Put("me/player/play", {{"context_uri", AlbumUri(Album(i))}, {"offset", {{"position", offset}}}});
    ASSERT_EQ(a.status, 204) << a.body;
  }

  static void ExpectPlayerError(const Answer& a, int status, const std::string& message, const std::string& reason) {
    EXPECT_EQ(a.status, status) << a.body;
    EXPECT_EQ(a.Message(), message) << a.body;
    // A missing reason reads as an empty string, so an answer without one shows up as a plain
    // mismatch instead of an exception.
    EXPECT_EQ(a.json["error"].value("reason", ""), reason) << a.body;
  }
};

TEST_F(EmulatorPlayer, IdleReadsAnswer204WithAnEmptyBody) {
  for (const char* path : {"me/player", "me/player/currently-playing"}) {
    const Answer a = Get(path);
    EXPECT_EQ(a.status, 204) << path;
    EXPECT_TRUE(a.body.empty()) << path;
  }
  // Unlike the two reads above, the queue answers 200 when idle, with a null track and an empty
  // list.
  const Answer q = Get("me/player/queue");
  EXPECT_EQ(q.status, 200);
  EXPECT_TRUE(q.json["currently_playing"].is_null());
  EXPECT_EQ(q.json["queue"], nlohmann::json::array());
  EXPECT_EQ(Get("me/player/devices").json["devices"], nlohmann::json::array());
}

TEST_F(EmulatorPlayer, EveryCommandWithoutAnActiveDeviceFailsWithNoActiveDevice) {
  // The devices exist but none is active, so it is the missing active device, not an empty device
  // list, that the commands run into.
  TwoDevices(false);
  struct Case {
    std::string method, path;
  };
  // The parameters are valid throughout, so nothing but the missing device can cause the refusal.
  const std::vector<Case> cases = {{"PUT", "me/player/play"},
                                   {"PUT", "me/player/pause"},
                                   {"POST", "me/player/next"},
                                   {"POST", "me/player/previous"},
                                   {"PUT", "me/player/seek?position_ms=0"},
                                   {"PUT", "me/player/repeat?state=off"},
                                   {"PUT", "me/player/shuffle?state=true"},
                                   {"PUT", "me/player/volume?volume_percent=10"},
                                   {"POST", "me/player/queue?uri=" + TrackUri(emu(), 0)}};
  for (const auto& c : cases) {
    ExpectPlayerError(Call(c.method, c.path, nullptr), 404, "Player command failed: No active device found",
                      "NO_ACTIVE_DEVICE");
  }
  // A refused command must not open a session either, hence still 204.
  EXPECT_EQ(Get("me/player").status, 204);
}

TEST_F(EmulatorPlayer, DevicesAreListedWithTheirMembers) {
  const auto ids = TwoDevices(true);
  const Answer a = Get("me/player/devices");
  ASSERT_EQ(a.status, 200);
  ASSERT_EQ(a.json["devices"].size(), 2u);
  const auto& d = a.json["devices"][0];
  // The list keeps the setup order, so entry 0 is the laptop.
  EXPECT_EQ(d["id"], ids[0]);
  EXPECT_EQ(d["id"].get<std::string>().size(), 40u);
  EXPECT_EQ(d["name"], "Laptop");
  EXPECT_EQ(d["type"], "Computer");
  EXPECT_EQ(d["is_active"], true);
  EXPECT_EQ(d["is_restricted"], false);
  EXPECT_EQ(d["is_private_session"], false);
  EXPECT_EQ(d["volume_percent"], 40);
  EXPECT_EQ(a.json["devices"][1]["supports_volume"], false);
}

TEST_F(EmulatorPlayer, TransferActivatesTheDeviceAndPlaysWithPlayTrue) {
  const auto ids = TwoDevices(true);
  ASSERT_EQ(Put("me/player/play", {{"context_uri", AlbumUri(Album(0))}}).status, 204);
  // Paused before the transfer, so that the kept state can be told from one started by the
  // transfer.
  ASSERT_EQ(Put("me/player/pause").status, 204);

  EXPECT_EQ(Put("me/player", {{"device_ids", {ids[1]}}}).status, 204);
  auto view = emu().Player();
  EXPECT_EQ(view.device_id, ids[1]);
  EXPECT_FALSE(view.is_playing);  // without play the state is kept
  EXPECT_EQ(emu().Devices()[0].is_active, false);
  EXPECT_EQ(emu().Devices()[1].is_active, true);

  EXPECT_EQ(Put("me/player", {{"device_ids", {ids[0]}}, {"play", true}}).status, 204);
  view = emu().Player();
  EXPECT_EQ(view.device_id, ids[0]);
  EXPECT_TRUE(view.is_playing);
  // The session moves with its track: after two transfers the item is still the first one of the
  // album.
  EXPECT_EQ(view.item_uri, Uri(Album(0).track_ids[0]));
}

TEST_F(EmulatorPlayer, TransferFromNoSessionStartsNothingButActivates) {
  const auto ids = TwoDevices(false);
  EXPECT_EQ(Put("me/player", {{"device_ids", {ids[0]}}, {"play", true}}).status, 204);
  // The transfer opens a session without a track. me/player therefore answers 200 with a null
  // item, where an idle player gives 204, while currently-playing stays at 204.
  EXPECT_TRUE(emu().Player().has_session);
  const Answer state = Get("me/player");
  EXPECT_EQ(state.status, 200);
  EXPECT_TRUE(state.json["item"].is_null());
  EXPECT_EQ(Get("me/player/currently-playing").status, 204);
}

TEST_F(EmulatorPlayer, TransferErrors) {
  const auto ids = TwoDevices(false);
  // A transfer takes exactly one device: two ids are refused, and so is a body without device_ids.
  EXPECT_EQ(Put("me/player", {{"device_ids", {ids[0], ids[1]}}}).status, 400);
  EXPECT_EQ(Put("me/player", {{"play", true}}).status, 400);
  const Answer unknown = Put("me/player", {{"device_ids", {"0000"}}});
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.Message(), "Device not found");
  // The refused transfers left no session behind.
  EXPECT_FALSE(emu().Player().has_session);
}

TEST_F(EmulatorPlayer, PlayWithContextAndOffsetStartsThere) {
  PlayAlbum(5, 2);
  const auto view = emu().Player();
  EXPECT_EQ(view.context_uri, AlbumUri(Album(5)));
  EXPECT_EQ(view.item_uri, Uri(Album(5).track_ids[2]));
  // The index counts from 0, like the offset in the request.
  EXPECT_EQ(view.context_index, 2);
  EXPECT_TRUE(view.is_playing);
  EXPECT_EQ(view.progress_ms, 0);

  const Answer state = Get("me/player");
  ASSERT_EQ(state.status, 200);
  EXPECT_EQ(state.json["is_playing"], true);
  EXPECT_EQ(state.json["item"]["id"], Album(5).track_ids[2]);
  EXPECT_EQ(state.json["context"]["type"], "album");
  EXPECT_EQ(state.json["context"]["uri"], AlbumUri(Album(5)));
  EXPECT_EQ(state.json["context"]["external_urls"]["spotify"], "https://open.spotify.com/album/" + Album(5).id);
  EXPECT_EQ(state.json["context"]["href"], emu().ApiUrl() + "albums/" + Album(5).id);
  EXPECT_EQ(state.json["repeat_state"], "off");
  EXPECT_EQ(state.json["shuffle_state"], false);
  EXPECT_EQ(state.json["currently_playing_type"], "track");
  // Resuming is disallowed because the track is already playing; a paused player disallows pausing
  // instead.
  EXPECT_EQ(state.json["actions"]["disallows"]["resuming"], true);
  EXPECT_TRUE(state.json["device"].is_object());
  // Exact equality works because the clock stands still between the request and this line.
  EXPECT_EQ(state.json["timestamp"], emu().Now().UnixMillis());

  const Answer current = Get("me/player/currently-playing");
  EXPECT_EQ(current.status, 200);
  EXPECT_EQ(current.json["item"]["id"], Album(5).track_ids[2]);
  // currently-playing is the smaller answer, without the device and the repeat state that
  // me/player carries.
  EXPECT_FALSE(current.json.contains("device"));
  EXPECT_FALSE(current.json.contains("repeat_state"));
}

TEST_F(EmulatorPlayer, PlayRefusesWhatCannotBePlayedAndChangesNothing) {
  PlayAlbum(0, 0);
  // Remembers the running playback, so the end of the test can show that no refused request
  // touched it.
  const auto before = emu().Player();
  const std::string artist = "spotify:artist:" + emu().catalogue().artists()[0].id;
  struct Case {
    nlohmann::json body;
    std::string message;
  };
  // The offset cases use one past the last position, a negative position and a track that is not
  // on the album. An artist context takes no offset at all, not even 0. The rest name things that
  // do not exist or are of the wrong kind: a track as context, an album in the track list.
  const std::vector<Case> cases = {
      {{{"context_uri", AlbumUri(Album(1))}, {"offset", {{"position", Album(1).track_ids.size()}}}}, "Invalid offset"},
      {{{"context_uri", AlbumUri(Album(1))}, {"offset", {{"position", -1}}}}, "Invalid offset"},
      {{{"context_uri", AlbumUri(Album(1))}, {"offset", {{"uri", TrackUri(emu(), 0)}}}}, "Invalid offset"},
      {{{"context_uri", artist}, {"offset", {{"position", 0}}}}, "Can't have offset for context type: ARTIST"},
      {{{"context_uri", "spotify:album:0000000000000000000000"}}, "Invalid context uri"},
      {{{"context_uri", "spotify:track:" + Album(1).track_ids[0]}}, "Invalid context uri"},
      {{{"uris", {"spotify:album:" + Album(1).id}}}, "Invalid track uri: spotify:album:" + Album(1).id},
      {{{"uris", {"spotify:track:0000000000000000000000"}}}, "Invalid track uri: spotify:track:0000000000000000000000"},
  };
  for (const auto& c : cases) {
    const Answer a = Put("me/player/play", c.body);
    EXPECT_EQ(a.status, 400) << c.body.dump();
    EXPECT_EQ(a.Message(), c.message) << c.body.dump();
  }
  EXPECT_EQ(emu().Player().item_uri, before.item_uri);
  EXPECT_EQ(emu().Player().context_uri, before.context_uri);
}

TEST_F(EmulatorPlayer, PlayWithUrisHasNoContextAndOffsetUri) {
  TwoDevices(true);
  const std::vector<std::string> uris = {TrackUri(emu(), 10), TrackUri(emu(), 11), TrackUri(emu(), 12)};
  ASSERT_EQ(Put("me/player/play", {{"uris", uris}, {"offset", {{"uri", uris[1]}}}}).status, 204);
  // The offset may also name a track by its uri; here it picks the middle one of three.
  EXPECT_EQ(emu().Player().item_uri, uris[1]);
  EXPECT_TRUE(Get("me/player").json["context"].is_null());
  // Without a context, next moves along the given list, from uris[1] to uris[2].
  ASSERT_EQ(Post("me/player/next").status, 204);
  EXPECT_EQ(emu().Player().item_uri, uris[2]);
}

TEST_F(EmulatorPlayer, PlayWithADeviceIdTransfersImplicitly) {
  const auto ids = TwoDevices(false);
  // No device is active here; naming one in the play request activates it, so no separate transfer
  // is needed.
  ASSERT_EQ(Put("me/player/play?device_id=" + ids[0], {{"context_uri", AlbumUri(Album(2))}}).status, 204);
  EXPECT_EQ(emu().Player().device_id, ids[0]);
  EXPECT_TRUE(emu().Player().is_playing);
  const Answer unknown = Put("me/player/pause?device_id=nope");
  // An unknown device id gets its own message, not the one for a missing active device.
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.Message(), "Device not found");
}

TEST_F(EmulatorPlayer, PositionAdvancesWithTheClockOnlyWhilePlaying) {
  PlayAlbum(0, 0);
  emu().AdvanceClock(milliseconds(10000));
  EXPECT_EQ(emu().Player().progress_ms, 10000);
  EXPECT_EQ(Get("me/player/currently-playing").json["progress_ms"], 10000);
  ASSERT_EQ(Put("me/player/pause").status, 204);
  emu().AdvanceClock(milliseconds(5000));
  // The 5000 ms that passed during the pause do not count.
  EXPECT_EQ(Get("me/player").json["progress_ms"], 10000);
  EXPECT_EQ(Get("me/player").json["is_playing"], false);
  EXPECT_EQ(Get("me/player").json["actions"]["disallows"]["pausing"], true);
  ASSERT_EQ(Put("me/player/play").status, 204);  // an empty body resumes
  emu().AdvanceClock(milliseconds(2500));
  // 10000 ms before the pause plus 2500 ms after resuming.
  EXPECT_EQ(emu().Player().progress_ms, 12500);
}

TEST_F(EmulatorPlayer, AFinishedTrackGivesWayToTheNextAndTheContextEndStops) {
  const auto& album = Album(0);
  const std::size_t n = album.track_ids.size();
  // Starts on the last track but one, so one track change and the end of the album both follow.
  PlayAlbum(0, static_cast<int>(n - 2));
  emu().AdvanceClock(milliseconds(Duration(album.track_ids[n - 2]) + 1000));
  auto view = emu().Player();
  EXPECT_EQ(view.item_uri, Uri(album.track_ids[n - 1]));
  // The time left over after the track's end carries into the next track: the clock went 1000 ms
  // past it.
  EXPECT_EQ(view.progress_ms, 1000);
  EXPECT_TRUE(view.is_playing);
  // The last track is already at 1000 ms, so its full length runs 1000 ms beyond the end of the
  // album.
  emu().AdvanceClock(milliseconds(Duration(album.track_ids[n - 1])));
  view = emu().Player();
  EXPECT_FALSE(view.is_playing);  // the end of the album without repeat
  EXPECT_EQ(view.item_uri, Uri(album.track_ids[0]));
  // At the end of the context the player goes back to the first track and stops at 0; the surplus
  // 1000 ms are not carried over.
  EXPECT_EQ(view.progress_ms, 0);
}

TEST_F(EmulatorPlayer, RepeatContextWrapsAndRepeatTrackLoops) {
  const auto& album = Album(0);
  const std::size_t n = album.track_ids.size();
  PlayAlbum(0, static_cast<int>(n - 1));
  ASSERT_EQ(Put("me/player/repeat?state=context").status, 204);
  // Goes 10 ms past the end of the last track, which without repeat would have stopped playback.
  emu().AdvanceClock(milliseconds(Duration(album.track_ids[n - 1]) + 10));
  EXPECT_EQ(emu().Player().item_uri, Uri(album.track_ids[0]));
  EXPECT_TRUE(emu().Player().is_playing);
  ASSERT_EQ(Put("me/player/repeat?state=track").status, 204);
  // The first track is already 10 ms in, so its full length takes it past its end once. Staying on
  // the same item shows the loop; otherwise the second track would be playing.
  emu().AdvanceClock(milliseconds(Duration(album.track_ids[0])));
  EXPECT_EQ(emu().Player().item_uri, Uri(album.track_ids[0]));
  EXPECT_EQ(Get("me/player").json["repeat_state"], "track");
  // "all" is not a repeat state; the tests use off, context and track.
  EXPECT_EQ(Put("me/player/repeat?state=all").status, 400);
}

TEST_F(EmulatorPlayer, NextPlaysTheQueueFirstThenContinuesTheContext) {
  PlayAlbum(0, 1);
  const auto& album = Album(0);
  const std::string queued = TrackUri(emu(), 100);
  ASSERT_EQ(Post("me/player/queue?uri=" + queued).status, 204);
  const Answer queue = Get("me/player/queue");
  EXPECT_EQ(queue.json["currently_playing"]["id"], album.track_ids[1]);
  // The queue answer lists the upcoming context tracks after the queued one, so there are at least
  // two entries.
  ASSERT_GE(queue.json["queue"].size(), 2u);
  EXPECT_EQ(queue.json["queue"][0]["uri"], queued);
  EXPECT_EQ(queue.json["queue"][1]["id"], album.track_ids[2]);

  ASSERT_EQ(Post("me/player/next").status, 204);
  EXPECT_EQ(emu().Player().item_uri, queued);
  EXPECT_EQ(emu().Player().context_uri, AlbumUri(album));  // the context stays
  ASSERT_EQ(Post("me/player/next").status, 204);
  // The queued track did not use up a place in the album: after track 1 and the queued one comes
  // track 2, not track 3.
  EXPECT_EQ(emu().Player().item_uri, Uri(album.track_ids[2]));
  // The played track has left the queue.
  EXPECT_TRUE(emu().Player().queue.empty());
}

TEST_F(EmulatorPlayer, AnEpisodeIsDescribedOnlyToAClientThatAsksForEpisodes) {
  const auto ids = TwoDevices(true);
  WorldSetup s;
  // Sets just the playback; the devices from TwoDevices stay, and the active one plays the
  // episode.
  s.playback = PlaybackSetup{.uris = {"spotify:episode:512ojhOuo1ktJprKbVcKyQ"}, .progress_ms = 1000};
  ASSERT_TRUE(emu().Apply(s).ok());
  for (const char* path : {"me/player", "me/player/currently-playing"}) {
    SCOPED_TRACE(path);
    const Answer plain = Get(path);
    ASSERT_EQ(plain.status, 200);
    // Without additional_types the item is null, though the playing type and the progress are
    // still reported. A client must not take the null item for silence.
    EXPECT_TRUE(plain.json["item"].is_null());
    EXPECT_EQ(plain.json["currently_playing_type"], "episode");
    EXPECT_EQ(plain.json["progress_ms"], 1000);
    for (const char* types : {"episode", "track,episode"}) {
      const Answer asked = Get(std::string(path) + "?additional_types=" + types);
      ASSERT_EQ(asked.status, 200);
      EXPECT_EQ(asked.json["currently_playing_type"], "episode");
      EXPECT_EQ(asked.json["item"]["type"], "episode");
      EXPECT_EQ(asked.json["item"]["uri"], "spotify:episode:512ojhOuo1ktJprKbVcKyQ");
      EXPECT_EQ(asked.json["item"]["show"]["name"], "A show");
      EXPECT_EQ(asked.json["item"]["duration_ms"], 1800000);
    }
  }
  // The queue describes the episode without being asked for episodes.
  EXPECT_EQ(Get("me/player/queue").json["currently_playing"]["type"], "episode");
  // It plays on by the clock like a track, for its own length.
  emu().AdvanceClock(seconds(60));
  // 1000 ms from the setup plus 60 s on the clock.
  EXPECT_EQ(emu().Player().progress_ms, 61000);
  (void)ids;
}

TEST_F(EmulatorPlayer, ALocalFileAndTheOlderPlaylistFormAreServedAsTheServiceSendsThem) {
  TwoDevices(true);
  WorldSetup local;
  // A local file is described by its uri alone. The third field after "spotify:local:" is the
  // name, with + for a space, and the last is the length in seconds, so 185 becomes 185000 ms.
  local.playback = PlaybackSetup{.uris = {"spotify:local:Tape+Club:Home+Demos:Kitchen+Song:185"}};
  ASSERT_TRUE(emu().Apply(local).ok());
  const Answer file = Get("me/player/currently-playing");
  ASSERT_EQ(file.status, 200);
  EXPECT_EQ(file.json["currently_playing_type"], "track");
  EXPECT_TRUE(file.json["context"].is_null());
  EXPECT_EQ(file.json["item"]["is_local"], true);
  EXPECT_TRUE(file.json["item"]["id"].is_null());
  EXPECT_EQ(file.json["item"]["name"], "Kitchen Song");
  EXPECT_EQ(file.json["item"]["duration_ms"], 185000);

  WorldSetup legacy;
  legacy.playlists = {PlaylistSetup{.name = "Mine", .tracks = 4}};
  // "setup:playlist:0" stands for the first playlist of this same setup, whose real id is not
  // known until Apply returns it. With legacy_context the context uri also names the user.
  legacy.playback = PlaybackSetup{.context_uri = "setup:playlist:0", .legacy_context = true, .offset = 1};
  auto made = emu().Apply(legacy);
  ASSERT_TRUE(made.ok());
  const std::string id = made->playlist_ids.at(0);
  const Answer state = Get("me/player");
  EXPECT_EQ(state.json["context"]["uri"], "spotify:user:" + std::string(kDefaultUserId) + ":playlist:" + id);
  EXPECT_EQ(state.json["context"]["type"], "playlist");
  // Just the uri takes the older form; the type and the web address are those of a normal
  // playlist.
  EXPECT_EQ(state.json["context"]["external_urls"]["spotify"], "https://open.spotify.com/playlist/" + id);
  // Played again in that form, it is the same playlist.
  ASSERT_EQ(
      Put("me/player/play", {{"context_uri", state.json["context"]["uri"]}, {"offset", {{"position", 3}}}}).status,
      204);
  // Position 3 is the fourth and last track of the playlist made above.
  EXPECT_EQ(emu().Player().item_uri, emu().Playlist(id)->uris.at(3));
  // Setups the older form cannot describe are refused.
  WorldSetup album;
  album.playback = PlaybackSetup{.context_uri = AlbumUri(Album(0)), .legacy_context = true};
  EXPECT_FALSE(emu().Apply(album).ok());
}

TEST_F(EmulatorPlayer, PreviousRestartsAfterThreeSecondsElseGoesBack) {
  PlayAlbum(0, 2);
  const auto& album = Album(0);
  // 5000 ms is past the three-second mark, so the first previous restarts the track. That puts the
  // position back to 0, and the second previous goes to the track before.
  emu().AdvanceClock(milliseconds(5000));
  ASSERT_EQ(Post("me/player/previous").status, 204);
  EXPECT_EQ(emu().Player().item_uri, Uri(album.track_ids[2]));
  EXPECT_EQ(emu().Player().progress_ms, 0);
  ASSERT_EQ(Post("me/player/previous").status, 204);
  EXPECT_EQ(emu().Player().item_uri, Uri(album.track_ids[1]));
}

TEST_F(EmulatorPlayer, SeekSetsThePositionAndPastTheEndSkips) {
  PlayAlbum(0, 0);
  const auto& album = Album(0);
  ASSERT_EQ(Put("me/player/seek?position_ms=30000").status, 204);
  EXPECT_EQ(emu().Player().progress_ms, 30000);
  // 5 ms beyond the end of the track: accepted like other positions, but it moves on to the next
  // track.
  ASSERT_EQ(Put("me/player/seek?position_ms=" + std::to_string(Duration(album.track_ids[0]) + 5)).status, 204);
  EXPECT_EQ(emu().Player().item_uri, Uri(album.track_ids[1]));
  EXPECT_EQ(Put("me/player/seek").status, 400);
  EXPECT_EQ(Put("me/player/seek?position_ms=-3").status, 400);
}

TEST_F(EmulatorPlayer, VolumeRules) {
  const auto ids = TwoDevices(true);
  // Both ends of the range are allowed; 101 and -1 below lie just outside it.
  EXPECT_EQ(Put("me/player/volume?volume_percent=0").status, 204);
  EXPECT_EQ(Put("me/player/volume?volume_percent=100").status, 204);
  EXPECT_EQ(emu().Devices()[0].volume_percent, 100);
  EXPECT_EQ(Get("me/player/devices").json["devices"][0]["volume_percent"], 100);
  EXPECT_EQ(Put("me/player/volume?volume_percent=101").status, 400);
  EXPECT_EQ(Put("me/player/volume?volume_percent=-1").status, 400);
  const Answer fraction = Put("me/player/volume?volume_percent=53.9");
  EXPECT_EQ(fraction.status, 400);
  // A fraction is refused with an empty body, so a client cannot count on an error object with a
  // 400.
  EXPECT_TRUE(fraction.body.empty());
  // The refused values left the last accepted volume in place.
  EXPECT_EQ(emu().Devices()[0].volume_percent, 100);
  // The phone was set up without volume support, so it refuses even a valid value.
  ExpectPlayerError(Put("me/player/volume?volume_percent=30&device_id=" + ids[1]), 403,
                    "Player command failed: Cannot control device volume", "VOLUME_CONTROL_DISALLOW");
}

TEST_F(EmulatorPlayer, PauseWhenPausedIsARestriction) {
  PlayAlbum(0, 0);
  ASSERT_EQ(Put("me/player/pause").status, 204);
  // The first pause is needed to reach the paused state; the second one is then an error, not a
  // silent success.
  ExpectPlayerError(Put("me/player/pause"), 403, "Player command failed: Restriction violated", "UNKNOWN");
}

TEST_F(EmulatorPlayer, ShuffleIsStoredAndValidated) {
  PlayAlbum(0, 0);
  ASSERT_EQ(Put("me/player/shuffle?state=true").status, 204);
  EXPECT_EQ(Get("me/player").json["shuffle_state"], true);
  EXPECT_TRUE(emu().Player().shuffle);
  // The state must be true or false; "yes" is refused.
  EXPECT_EQ(Put("me/player/shuffle?state=yes").status, 400);
  ASSERT_EQ(Post("me/player/next").status, 204);
  // The shuffled order is not assumed, just that next leaves the first track.
  EXPECT_NE(emu().Player().item_uri, Uri(Album(0).track_ids[0]));
}

TEST_F(EmulatorPlayer, QueueToAnInactiveDeviceIsARestriction) {
  const auto ids = TwoDevices(true);
  // Queueing needs the active device. Naming the phone does not transfer playback to it, as a play
  // request with a device_id does.
  ExpectPlayerError(Post("me/player/queue?uri=" + TrackUri(emu(), 1) + "&device_id=" + ids[1]), 403,
                    "Player command failed: Restriction violated", "UNKNOWN");
  // Only single items can be queued, so an album uri is refused.
  EXPECT_EQ(Post("me/player/queue?uri=spotify:album:" + Album(0).id).status, 400);
  EXPECT_EQ(Post("me/player/queue").status, 400);
}

TEST_F(EmulatorPlayer, FreeUsersGetPremiumRequiredForCommandsButCanRead) {
  TwoDevices(true);
  WorldSetup s;
  // Changes the account alone; the active laptop stays, so a missing device cannot be the cause of
  // the refusals below.
  s.premium = false;
  ASSERT_TRUE(emu().Apply(s).ok());
  ExpectPlayerError(Post("me/player/next"), 403, "Player command failed: Premium required", "PREMIUM_REQUIRED");
  ExpectPlayerError(Put("me/player", {{"device_ids", {emu().Devices()[0].id}}}), 403,
                    "Player command failed: Premium required", "PREMIUM_REQUIRED");
  EXPECT_EQ(Get("me/player/devices").status, 200);
}

TEST_F(EmulatorPlayer, SavedTracksPlayAsTheCollectionContext) {
  TwoDevices(true);
  WorldSetup s;
  s.saved_tracks = 5;
  ASSERT_TRUE(emu().Apply(s).ok());
  const std::string uri = std::string("spotify:user:") + kDefaultUserId + ":collection";
  ASSERT_EQ(Put("me/player/play", {{"context_uri", uri}, {"offset", {{"position", 4}}}}).status, 204);
  // The saved list itself is the context, in its own order, so position 4 is the last of the five
  // saved tracks.
  EXPECT_EQ(emu().Player().item_uri, Uri(emu().SavedTrackIds()[4]));
  const Answer state = Get("me/player");
  EXPECT_EQ(state.json["context"]["type"], "collection");
  EXPECT_EQ(state.json["context"]["href"], emu().ApiUrl() + "me/tracks");
}

TEST_F(EmulatorPlayer, APrivateSessionHidesTheCurrentlyPlayingTrack) {
  DeviceSetup d;
  d.is_active = true;
  d.is_private_session = true;
  WorldSetup s;
  s.devices = std::vector<DeviceSetup>{d};
  PlaybackSetup p;
  p.context_uri = AlbumUri(Album(0));
  s.playback = p;
  ASSERT_TRUE(emu().Apply(s).ok());
  EXPECT_EQ(Get("me/player/currently-playing").status, 204);
  // The private session hides currently-playing, but the player state is still answered.
  EXPECT_EQ(Get("me/player").status, 200);
}

TEST_F(EmulatorPlayer, EditingThePlayingPlaylistKeepsTheCurrentTrack) {
  TwoDevices(true);
  WorldSetup s;
  PlaylistSetup p;
  p.name = "Radio";
  p.tracks = 10;
  s.playlists = {p};
  PlaybackSetup play;
  play.context_uri = "setup:playlist:0";
  play.offset = 4;
  s.playback = play;
  auto r = emu().Apply(s);
  ASSERT_TRUE(r.ok()) << r.error().message();
  // A copy taken before the edit, so the later checks compare with the original order.
  const auto uris = emu().Playlist(r->playlist_ids[0])->uris;
  EXPECT_EQ(emu().Player().item_uri, uris[4]);
  // Remove the four tracks already heard, as the refill does.
  nlohmann::json items = nlohmann::json::array();
  // Takes away positions 0 to 3, all before the playing track at position 4.
  for (int i = 0; i < 4; ++i) items.push_back({{"uri", uris[i]}});
  ASSERT_EQ(Delete("playlists/" + r->playlist_ids[0] + "/items", {{"items", items}}).status, 200);
  EXPECT_EQ(emu().Player().item_uri, uris[4]);
  ASSERT_EQ(Post("me/player/next").status, 204);
  EXPECT_EQ(emu().Player().item_uri, uris[5]);
  // With four tracks gone, the playing track moved from position 4 to 0, so next lands on position
  // 1, which was uris[5]. Had the old index been kept, the player would have skipped ahead.
  EXPECT_EQ(emu().Player().context_index, 1);
}

}  // namespace
}  // namespace melko::emulator::testing
