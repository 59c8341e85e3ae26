// The player controls and devices against the emulator: exactly the requests each one sends.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/files.hpp"
#include "commands/commands.hpp"
#include "support/emulated_account.hpp"

namespace melko {
namespace {

// The expression is evaluated once and its result kept, so a command with effects runs a single
// time even when the message is printed. ASSERT_TRUE returns from the enclosing function, so the
// macro fits only functions that return void. A comma outside parentheses, as in a braced list,
// would split the argument.
#define ASSERT_OK(expr)                                                            \
  do {                                                                             \
    const auto ok_result_ = (expr);                                                \
    ASSERT_TRUE(ok_result_.ok()) << #expr << ": " << ok_result_.error().message(); \
  } while (0)

using emulator::DeviceSetup;
using emulator::PlaybackSetup;
using emulator::WorldSetup;
using testing::EmulatedAccount;

// One device, active and playing the given track list or context.
WorldSetup Playing(PlaybackSetup playback, bool active = true, std::optional<int> volume = 50) {
  WorldSetup s;
  DeviceSetup d;
  d.id = "d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0";
  d.name = "Kitchen";
  d.is_active = active;
  d.volume_percent = volume;
  s.devices = std::vector<DeviceSetup>{d};
  // Without an active device the playback is dropped, so Playing(x, false) means a device that is
  // known but idle, with nothing loaded, whatever x holds.
  if (active) s.playback = std::move(playback);
  return s;
}

std::string TrackUri(int i) { return "spotify:track:" + emulator::Catalogue::Standard().tracks()[i].id; }

// A bare list of three tracks with no context URI, starting at the first. Tests that need an
// album, artist or playlist set context_uri instead.
PlaybackSetup PlayTracks(int progress_ms = 60000, bool is_playing = true) {
  PlaybackSetup p;
  p.uris = {TrackUri(0), TrackUri(1), TrackUri(2)};
  p.progress_ms = progress_ms;
  p.is_playing = is_playing;
  return p;
}

// The requests after the ones made to sign in.
std::vector<emulator::LoggedRequest> Sent(EmulatedAccount& account) {
  auto all = account.ApiRequests();
  std::vector<emulator::LoggedRequest> out;
  for (auto& r : all) {
    // Signing in reads /v1/me at a moment the tests do not control. Leaving it out lets them check
    // exact counts and index the requests from 0. The entries can be moved because "all" is a
    // local copy.
    if (!(r.method == "GET" && r.path == "/v1/me")) out.push_back(std::move(r));
  }
  return out;
}

// The text form of Sent(): the leading "/v1" is cut off and the raw query added as logged, still
// encoded. Compare with Param() from Sent() where the decoded value matters.
std::vector<std::string> Calls(EmulatedAccount& account) {
  std::vector<std::string> calls;
  for (const auto& r : Sent(account)) {
    std::string call = r.method + " " + r.path.substr(3);
    if (!r.raw_query.empty()) call += "?" + r.raw_query;
    calls.push_back(call);
  }
  return calls;
}

// The id goes into the JSON as it is, so it must not hold quotes or backslashes. The other fields
// of a device are left out, which the commands accept.
void SaveDevice(EmulatedAccount& account, const std::string& id) {
  account.home().dir().Write("config/melko/device.json", "{\"id\": \"" + id + "\"}");
}

TEST(PlayerVolume, RelativeChangesStayWithinBoundsAbsoluteOnesDoNot) {
  struct Case {
    int start;
    int step;
    std::string sent;
  };
  // 98 + 5 = 103 is held to 100 and 3 - 5 = -2 to 0; the two cases around 50 show that a step
  // inside the range is sent unchanged.
  for (const Case& c : {Case{98, 5, "100"}, Case{3, -5, "0"}, Case{50, 10, "60"}, Case{50, -10, "40"}}) {
    EmulatedAccount account;
    ASSERT_OK(account.emu().Apply(Playing(PlayTracks(), true, c.start)));
    ASSERT_OK(account.commands().ChangeVolume(account.ctx(), c.step));
    const auto sent = Sent(account);
    // A relative change needs the current volume, so it takes exactly one read and one write.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method + " " + sent[0].path, "GET /v1/me/player");
    EXPECT_EQ(sent[1].path, "/v1/me/player/volume");
    EXPECT_EQ(sent[1].Param("volume_percent"), c.sent) << c.start << "+" << c.step;
  }
  EmulatedAccount account;
  ASSERT_OK(account.emu().Apply(Playing(PlayTracks())));
  EXPECT_FALSE(account.commands().SetVolume(account.ctx(), 150).ok()) << "the service refuses 150";
  // The log keeps refused requests too, which is how the value can be seen although the call
  // failed.
  EXPECT_EQ(Sent(account).back().Param("volume_percent"), "150") << "sent unclamped";
}

TEST(PlayerSeek, StepsFiveSecondsFromTheProgressNeverBeforeTheStart) {
  // Going back from 5000 lands exactly on 0, and from 3000 it would be -2000, which is held to 0.
  // The last case starts at 0 already and still sends its request.
  const std::tuple<bool, int, const char*> cases[] = {
      {true, 60000, "65000"}, {false, 60000, "55000"}, {false, 5000, "0"}, {false, 3000, "0"}, {false, 0, "0"}};
  for (const auto& [forward, progress, sent] : cases) {
    EmulatedAccount account;
    // Playback is paused so that the progress does not move between the read and the seek; the
    // sent position can then be compared exactly.
    ASSERT_OK(account.emu().Apply(Playing(PlayTracks(progress, false))));
    ASSERT_OK(account.commands().Seek(account.ctx(), forward));
    const auto s = Sent(account);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].path, "/v1/me/player/currently-playing");
    EXPECT_EQ(s[1].path, "/v1/me/player/seek");
    EXPECT_EQ(s[1].Param("position_ms"), sent);
  }
}

TEST(PlayerSeek, APositionBeforeTheStartSeeksToTheStart) {
  // INT32_MIN is the far end of the range, where arithmetic done on the value before the
  // comparison could overflow.
  for (const auto& [position, sent] : {std::pair{-2000, "0"}, std::pair{INT32_MIN, "0"}, std::pair{90000, "90000"}}) {
    EmulatedAccount account;
    ASSERT_OK(account.emu().Apply(Playing(PlayTracks(60000, false))));
    ASSERT_OK(account.commands().SetPosition(account.ctx(), position));
    EXPECT_EQ(Sent(account).back().Param("position_ms"), sent) << position;
  }
}

TEST(PlayerRepeatShuffle, RepeatTogglesBetweenContextAndOff) {
  // Repeating one track also goes to "off" and not on to "context": the command has two outcomes,
  // while the service has three states.
  for (const auto& [from, to] : {std::pair{"track", "off"}, std::pair{"context", "off"}, std::pair{"off", "context"}}) {
    EmulatedAccount account;
    auto playback = PlayTracks();
    playback.repeat = from;
    ASSERT_OK(account.emu().Apply(Playing(playback)));
    ASSERT_OK(account.commands().Repeat(account.ctx()));
    EXPECT_EQ(Calls(account).back(), std::string("PUT /me/player/repeat?state=") + to);
    // The request could be right and still be refused, so the emulator's state is checked as well.
    EXPECT_EQ(account.emu().Player().repeat, to);
  }
  EmulatedAccount account;
  ASSERT_OK(account.emu().Apply(Playing(PlayTracks())));
  ASSERT_OK(account.commands().Shuffle(account.ctx()));
  EXPECT_EQ(Calls(account).back(), "PUT /me/player/shuffle?state=true");
}

TEST(PlayerRepeatShuffle, NoPlaybackStateIsReportedAsSuch) {
  // No world is applied, so there is no playback state to read and the new value cannot be worked
  // out from the old one.
  EmulatedAccount account;
  // Pointers to the two methods let both go through the same checks. They can share one account
  // because neither changes anything when it fails.
  for (auto op : {&commands::Commands::Shuffle, &commands::Commands::Repeat}) {
    auto r = (account.commands().*op)(account.ctx());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "Failed to get current playstate");
  }
}

TEST(PlayerToggle, PausesWhilePlayingAndPlaysOtherwise) {
  struct Case {
    bool has_playback;
    bool is_playing;
    std::string second;
  };
  for (const Case& c : {Case{true, true, "PUT /me/player/pause"}, Case{true, false, "PUT /me/player/play"},
                        Case{false, false, "PUT /me/player/play"}}) {
    EmulatedAccount account;
    ASSERT_OK(account.emu().Apply(Playing(PlayTracks(1000, c.is_playing), c.has_playback)));
    (void)account.commands().TogglePlay(account.ctx());
    const auto calls = Calls(account);
    // Only the first two requests are fixed. With nothing loaded the play request may be refused
    // and others follow, so the count is a lower bound and the result of the call is not looked
    // at.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "GET /me/player/currently-playing?additional_types=episode");
    EXPECT_EQ(calls[1], c.second);
  }
}

TEST(PlayerNext, WithoutAnActiveDeviceTransfersToTheSavedOneAndSkips) {
  EmulatedAccount account;
  // A session that was left: something is loaded, but no device is active.
  ASSERT_OK(account.emu().Apply(Playing(PlayTracks())));
  emulator::WorldSetup idle;
  // Only the device list is taken from the idle world. Its playback stays unset, so this second
  // setup makes the device inactive without naming anything new to play.
  idle.devices = Playing(PlayTracks(), false).devices;
  ASSERT_OK(account.emu().Apply(idle));
  const std::string id = "d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0";
  SaveDevice(account, id);
  ASSERT_OK(account.commands().Next(account.ctx(), 1));
  const auto s = Sent(account);
  // The plain skip is refused with 404, playback is transferred to the saved device, and the skip
  // is sent again with that device's id.
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].method + " " + s[0].path, "POST /v1/me/player/next");
  EXPECT_EQ(s[0].status, 404);
  EXPECT_EQ(s[1].method + " " + s[1].path, "PUT /v1/me/player");
  // The transfer asks for playback to start as well, and the service takes the ids as an array
  // even for a single device.
  EXPECT_EQ(s[1].Json(), (nlohmann::json{{"device_ids", {id}}, {"play", true}}));
  EXPECT_EQ(s[2].method + " " + s[2].path + "?" + s[2].raw_query, "POST /v1/me/player/next?device_id=" + id);
}

TEST(PlayerNext, WithoutASavedDeviceAsksForSetdevice) {
  EmulatedAccount account;
  ASSERT_OK(account.emu().Apply(Playing(PlayTracks(), false)));
  EXPECT_FALSE(account.commands().Next(account.ctx(), 1).ok());
  EXPECT_EQ(account.Out(), "YOU MUST RUN melko setdevice FIRST\n");
  // With no saved device there is nothing to transfer to, so the refused skip is the only request
  // and it is not repeated.
  EXPECT_EQ(Calls(account), std::vector<std::string>{"POST /me/player/next"});
}

TEST(PlayerNext, AnAmountJumpsInsideAnAlbumOrPlaylistAndSkipsOtherwise) {
  const auto& album = emulator::Catalogue::Standard().albums()[0];
  // The jump starts at index 3 and goes 2 further, so the album needs at least six tracks for
  // index 5 to exist.
  ASSERT_GE(album.track_ids.size(), 6u);
  {
    EmulatedAccount account;
    PlaybackSetup p;
    p.context_uri = "spotify:album:" + album.id;
    p.offset = 3;
    ASSERT_OK(account.emu().Apply(Playing(p)));
    ASSERT_OK(account.commands().Next(account.ctx(), 2));
    const auto s = Sent(account);
    // The three requests read what is playing, read the album's tracks, and start the album at the
    // new position. No skip is sent.
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[1].path, "/v1/albums/" + album.id + "/tracks");
    EXPECT_EQ(s[1].Param("limit"), "50");
    EXPECT_EQ(s[1].Param("offset"), "0");
    EXPECT_EQ(s[2].path, "/v1/me/player/play");
    EXPECT_EQ(s[2].Json(), (nlohmann::json{{"context_uri", p.context_uri}, {"offset", {{"position", 5}}}}));
    EXPECT_EQ(account.emu().Player().context_index, 5);
  }
  {
    EmulatedAccount account;
    // The helper supplies only the device here. The playback is replaced below by one that points
    // at the playlist of this same setup by index.
    WorldSetup setup = Playing({});
    emulator::PlaylistSetup list;
    list.tracks = 10;
    setup.playlists = {list};
    PlaybackSetup p;
    p.context_uri = "setup:playlist:0";
    p.offset = 2;
    setup.playback = p;
    ASSERT_OK(account.emu().Apply(setup));
    ASSERT_OK(account.commands().Next(account.ctx(), 3));
    const auto s = Sent(account);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[1].Param("additional_types"), "episode,track");
    // 2 + 3 = 5, the same arithmetic as for the album but with the length read from the playlist's
    // items.
    EXPECT_EQ(s[2].Json()["offset"], (nlohmann::json{{"position", 5}}));
  }
  // Neither a bare track list nor an artist gives a position to jump to, so an amount of 2 becomes
  // two separate skips.
  for (const std::string context : {"", "artist"}) {
    EmulatedAccount account;
    PlaybackSetup p = PlayTracks();
    if (context == "artist") {
      p.uris.clear();
      p.context_uri = "spotify:artist:" + emulator::Catalogue::Standard().artists()[0].id;
    }
    ASSERT_OK(account.emu().Apply(Playing(p)));
    ASSERT_OK(account.commands().Next(account.ctx(), 2));
    EXPECT_EQ(Calls(account), (std::vector<std::string>{"GET /me/player/currently-playing?additional_types=episode",
                                                        "POST /me/player/next", "POST /me/player/next"}))
        << context;
  }
}

// Compares the whole call, so a skip that names a device in its query is not counted. The tests
// using it have an active device, where the skips carry no query.
int Skips(EmulatedAccount& account) {
  int n = 0;
  for (const auto& call : Calls(account)) n += call == "POST /me/player/next" ? 1 : 0;
  return n;
}

TEST(PlayerNext, SkippingOneByOneIsBoundedAndStopsAtTheFirstFailure) {
  {
    EmulatedAccount account;
    ASSERT_OK(account.emu().Apply(Playing(PlayTracks())));
    ASSERT_OK(account.commands().Next(account.ctx(), 100000));
    // The bound keeps a mistyped amount from turning into a flood of requests: 100000 asked for,
    // 50 sent.
    EXPECT_EQ(Skips(account), 50) << "at most 50 skips";
  }
  {
    EmulatedAccount account;
    ASSERT_OK(account.emu().Apply(Playing(PlayTracks())));
    // The faults are used up in order, one a request. The two with a delay of zero let their skips
    // through, so the third is the first to fail.
    account.emu().AddFaults({"POST",
                             "/v1/me/player/next",
                             {emulator::Fault::Slow(std::chrono::milliseconds(0)),
                              emulator::Fault::Slow(std::chrono::milliseconds(0)), emulator::Fault::ServerError(503)}});
    auto r = account.commands().Next(account.ctx(), 10);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().http_status(), 503);
    // Two skips succeed and the third fails; the seven others of the ten are never sent.
    EXPECT_EQ(Skips(account), 3) << "nothing is sent after the failure";
  }
}

TEST(PlayerNext, SkippingHonoursTheRateLimit) {
  {
    // Every answer a 429 with a long wait: one request, and the advice.
    EmulatedAccount account;
    ASSERT_OK(account.emu().Apply(Playing(PlayTracks())));
    // The fault outlasts any number of skips the command could send, so the single request counted
    // below is its own decision to stop.
    account.emu().AddFault("POST", "/v1/me/player/next", emulator::Fault::RateLimited(7), 1000);
    auto r = account.commands().Next(account.ctx(), 100000);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().http_status(), 429);
    EXPECT_NE(r.error().message().find("try again in 7 s"), std::string::npos) << r.error().message();
    EXPECT_EQ(Skips(account), 1);
  }
  {
    // A short one is waited out once, and the skips go on.
    EmulatedAccount account;
    ASSERT_OK(account.emu().Apply(Playing(PlayTracks())));
    account.emu().AddFault("POST", "/v1/me/player/next", emulator::Fault::RateLimited(1), 1);
    ASSERT_OK(account.commands().Next(account.ctx(), 3));
    // Three skips were asked for and one was refused and sent again, which makes four requests.
    // The refused one does not count towards the amount.
    EXPECT_EQ(Skips(account), 4);
  }
  {
    // ... but only once.
    EmulatedAccount account;
    ASSERT_OK(account.emu().Apply(Playing(PlayTracks())));
    account.emu().AddFault("POST", "/v1/me/player/next", emulator::Fault::RateLimited(1), 1000);
    EXPECT_FALSE(account.commands().Next(account.ctx(), 3).ok());
    // The first request is refused, the wait is kept, and the second is refused as well; the
    // command then gives up although two more skips are due.
    EXPECT_EQ(Skips(account), 2);
  }
}

TEST(PlayerNext, AFailedJumpInsideAnAlbumIsReported) {
  const auto& album = emulator::Catalogue::Standard().albums()[0];
  EmulatedAccount account;
  PlaybackSetup p;
  p.context_uri = "spotify:album:" + album.id;
  p.offset = 1;
  ASSERT_OK(account.emu().Apply(Playing(p)));
  // The fault is met once only, so a quiet second attempt would succeed and this test would notice
  // it: a 503 on the jump goes straight to the caller.
  account.emu().AddFault("PUT", "/v1/me/player/play", emulator::Fault::ServerError(503), 1);
  auto r = account.commands().Next(account.ctx(), 2);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().http_status(), 503);
}

TEST(PlayerLike, SavesAndRemovesThePlayingTrackByUri) {
  EmulatedAccount account;
  ASSERT_OK(account.emu().Apply(Playing(PlayTracks())));
  ASSERT_OK(account.commands().Like(account.ctx()));
  EXPECT_EQ(Sent(account).back().method + " " + Sent(account).back().path, "PUT /v1/me/library");
  EXPECT_EQ(Sent(account).back().Param("uris"), TrackUri(0));
  // The emulator lists bare ids; substr(14) removes "spotify:track:", which is 14 characters long.
  EXPECT_EQ(account.emu().SavedTrackIds().front(), TrackUri(0).substr(14));
  ASSERT_OK(account.commands().Unlike(account.ctx()));
  EXPECT_EQ(Sent(account).back().method, "DELETE");
  EXPECT_TRUE(account.emu().SavedTrackIds().empty());
}

TEST(PlayerLike, NothingPlayingFailsCleanly) {
  EmulatedAccount account;
  auto r = account.commands().Like(account.ctx());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "nothing is playing");
  // The library must not be touched when there is no track to name, so the read is the only
  // request.
  EXPECT_EQ(Calls(account), std::vector<std::string>{"GET /me/player/currently-playing?additional_types=episode"});
}

TEST(PlayerPlayUrl, QueuesTheLinkedTrackAndSkipsToIt) {
  const std::string id = emulator::Catalogue::Standard().tracks()[7].id;
  EmulatedAccount account;
  ASSERT_OK(account.emu().Apply(Playing(PlayTracks())));
  ASSERT_OK(account.commands().PlayUrl(account.ctx(), {"https://open.spotify.com/track/" + id + "?si=abc123"}));
  const auto s = Sent(account);
  // The track is put in the queue and then skipped to, two requests with no read before them. The
  // query of the shared link must not reach the queue's uri.
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].path, "/v1/me/player/queue");
  EXPECT_EQ(s[0].Param("uri"), "spotify:track:" + id);
  EXPECT_EQ(s[1].path, "/v1/me/player/next");
  EXPECT_EQ(account.emu().Player().item_uri, "spotify:track:" + id);
}

TEST(PlayerPlayUrl, ArgumentsThatAreNoTrackLinksFailWithoutARequest) {
  EmulatedAccount account;
  // The list mixes links without an id, plain text, an empty argument, a URI whose id is empty,
  // and a well-formed URI of the wrong kind. The same advice must come back for all of them.
  for (const std::string bad : {"https://open.spotify.com/track", "https://open.spotify.com", "not a link", "",
                                "spotify:track:", "spotify:album:4iV5W9uYEdYUVa79Axb7Rh"}) {
    auto r = account.commands().PlayUrl(account.ctx(), {bad});
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_NE(r.error().message().find("https://open.spotify.com/track/<id>"), std::string::npos) << bad;
  }
  EXPECT_TRUE(Calls(account).empty());
}

TEST(PlayerPlayUrl, AnIdCannotReachAnotherEndpoint) {
  EmulatedAccount account;
  ASSERT_OK(account.emu().Apply(Playing(PlayTracks())));
  // An id is base 62: anything else is refused before a request is made of it.
  for (const std::string bad : {"https://open.spotify.com/track/x&device_id=evil", "spotify:track:x&device_id=evil",
                                "https://example.com/a/x%26device_id=evil"}) {
    auto r = account.commands().PlayUrl(account.ctx(), {bad});
    EXPECT_FALSE(r.ok()) << bad;
  }
  // A device is playing here, so a request made from such an id would have gone through. The empty
  // log shows that the refusal comes before anything is sent.
  EXPECT_TRUE(Sent(account).empty());
}

TEST(PlayerPlaySongInPlaylist, RetriesAfterActivationThenResumes) {
  const auto& album = emulator::Catalogue::Standard().albums()[1];
  const std::string id = "d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0";
  EmulatedAccount account;
  ASSERT_OK(account.emu().Apply(Playing({}, false)));
  SaveDevice(account, id);
  ASSERT_OK(account.commands().PlaySongInPlaylist(account.ctx(), "spotify:album:" + album.id, 1));
  const auto calls = Calls(account);
  // The first play is refused for want of an active device, the saved one is activated, and play
  // is sent again with its id. The last call resumes playback and names neither a context nor a
  // device.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], "PUT /me/player/play");
  EXPECT_EQ(calls[1], "PUT /me/player");
  EXPECT_EQ(calls[2], "PUT /me/player/play?device_id=" + id);
  EXPECT_EQ(calls[3], "PUT /me/player/play");
  // The resume at the end must not lose the place: playback is still at index 1 of the album.
  EXPECT_EQ(account.emu().Player().context_index, 1);
}

TEST(PlayerDevices, PrintsTheListAsIndentedJson) {
  EmulatedAccount account;
  WorldSetup none;
  none.devices = std::vector<DeviceSetup>{};
  ASSERT_OK(account.emu().Apply(none));
  ASSERT_OK(account.commands().Devices(account.ctx()));
  EXPECT_EQ(account.Out(), "[]\n");

  // Out() would otherwise still hold the "[]" of the first listing.
  account.ClearOut();
  ASSERT_OK(account.emu().Apply(Playing(PlayTracks(), true, 40)));
  ASSERT_OK(account.commands().Devices(account.ctx()));
  // The comparison is byte for byte: keys in alphabetical order, one space for each level of
  // indentation, and a newline at the end. Scripts may read this output, so a change of layout is
  // a visible change.
  EXPECT_EQ(account.Out(),
            "[\n {\n  \"id\": \"d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0\",\n  \"is_active\": true,\n"
            "  \"is_restricted\": false,\n  \"name\": \"Kitchen\",\n  \"type\": \"Computer\",\n"
            "  \"volume_percent\": 40\n }\n]\n");
  EXPECT_TRUE(account.commands().ActiveDeviceExists(account.ctx()));
}

TEST(PlayerDevices, SetDeviceKeepsTheFileEvenWhenActivationFails) {
  EmulatedAccount account;
  ASSERT_OK(account.emu().Apply(Playing(PlayTracks(), false)));
  spotify::Device unknown;
  unknown.id = "ffffffffffffffffffffffffffffffffffffffff";
  unknown.name = "Gone <&>";
  unknown.type = "Speaker";
  // The emulator does not know this device, so the activation fails. The choice must already be on
  // disk by then, which fixes the order: write first, activate second.
  EXPECT_FALSE(account.commands().SetDevice(account.ctx(), unknown).ok());
  EXPECT_EQ(account.home().dir().Read("config/melko/device.json"),
            "{\n \"id\": \"ffffffffffffffffffffffffffffffffffffffff\",\n \"is_active\": false,\n"
            " \"is_restricted\": false,\n \"name\": \"Gone \\u003c\\u0026\\u003e\",\n \"type\": \"Speaker\",\n"
            " \"volume_percent\": 0\n}");
  // A device file holding nothing but an id is enough to activate.
  SaveDevice(account, "d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0");
  auto id = account.commands().activateDevice(account.ctx());
  ASSERT_TRUE(id.ok()) << id.error().message();
  // The transfer reached the emulator and opened a session there, so the id did not merely come
  // back out of the file.
  EXPECT_TRUE(account.emu().Player().has_session);
}

TEST(PlayerNoActiveError, RecognisesTheWordsAnywhereButOnlyInThatCase) {
  EXPECT_TRUE(commands::isNoActiveError(Error("Player command failed: No active device found")));
  EXPECT_TRUE(commands::isNoActiveError(Error("No active device found")));
  // The comparison depends on case, so these words in lower case are not taken for the service's
  // message.
  EXPECT_FALSE(commands::isNoActiveError(Error("player command failed: no active device found")));
  EXPECT_FALSE(commands::isNoActiveError(Error("Device not found")));
}

}  // namespace
}  // namespace melko

namespace melko {
namespace {

TEST(PlayerLikedSongs, FillsTheRadioFromThePositionPlaysThenAddsTheRest) {
  EmulatedAccount account;
  WorldSetup setup = Playing(PlayTracks());
  setup.saved_tracks = 300;
  ASSERT_OK(account.emu().Apply(setup));
  const auto saved = account.emu().SavedTrackIds();
  ASSERT_EQ(saved.size(), 300u);
  ASSERT_OK(account.commands().PlayLikedSongs(account.ctx(), 10));

  // The saved-tracks pages asked for, the adds, and the play request between them.
  std::vector<std::string> order;
  // One inner vector for each add request, so the number of batches can be checked apart from the
  // order of the tracks within them.
  std::vector<std::vector<std::string>> added;
  for (const auto& r : Sent(account)) {
    if (r.path == "/v1/me/tracks") order.push_back("page " + r.Param("offset"));
    // The path contains the radio playlist's id, which the test does not know, so the adds are
    // recognised by their method and the "/items" part.
    if (r.method == "POST" && r.path.find("/items") != std::string::npos) {
      order.push_back("add");
      std::vector<std::string> uris;
      // The body gets a name so that it outlives the loop: before C++23, looping over a part of a
      // temporary would leave a dangling reference.
      const nlohmann::json body = r.Json();
      for (const auto& u : body["uris"]) uris.push_back(u.get<std::string>());
      added.push_back(uris);
    }
    if (r.path == "/v1/me/player/play") order.push_back("play");
  }
  // Playback starts after the first page has been added and does not wait for the other four. Five
  // pages of 50 from offset 10 cover the saved tracks 10 to 259, so the last 40 of the 300 are not
  // asked for.
  EXPECT_EQ(order, (std::vector<std::string>{"page 10", "add", "play", "page 60", "add", "page 110", "add", "page 160",
                                             "add", "page 210", "add"}));
  ASSERT_EQ(added.size(), 5u);
  std::vector<std::string> all;
  for (const auto& batch : added) all.insert(all.end(), batch.begin(), batch.end());
  ASSERT_EQ(all.size(), 250u);
  // Entry i of the playlist is saved track 10 + i, so a gap, a repeat or a swapped page between
  // the batches fails at the first wrong index.
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], "spotify:track:" + saved[10 + i]) << i;
  const auto player = account.emu().Player();
  EXPECT_EQ(player.item_uri, "spotify:track:" + saved[10]) << "playback starts at the playlist's first track";
}

}  // namespace
}  // namespace melko
