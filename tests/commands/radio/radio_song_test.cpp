// Radios from a song, from an artist, and the `radio` command: the requests in the order
// sent, the batches, the play request and what the store holds afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "commands/radio/radio_fixture.hpp"

namespace melko::radio_testing {
namespace {

using emulator::Profile;

// The id comes from the standard catalogue, so the emulator can answer for it. Tests rely on both
// values: track 10 must lead the first batch, and the name gives the playlist name "Seed Song -
// autoradio".
spotify::SimplifiedTrack SeedSong(int i = 10) {
  spotify::SimplifiedTrack t;
  t.id = CatalogueTrackId(i);
  t.name = "Seed Song";
  return t;
}

// Takes the id of the fourth catalogue artist rather than a made-up one. The name ends up in the
// playlist name, "Seed Artist - autoradio".
spotify::SimplifiedArtist SeedArtist() {
  spotify::SimplifiedArtist artist;
  artist.id = emulator::Catalogue::Standard().artists().at(3).id;
  artist.name = "Seed Artist";
  return artist;
}

// The ids of every add request, in order.
std::vector<std::vector<std::string>> Batches(RadioAccount& a) {
  std::vector<std::vector<std::string>> out;
  // The trailing slash keeps the create request out, since "/me/playlists" does not contain
  // "/playlists/". An add with no tracks still yields an entry, an empty one, so the number of
  // batches equals the number of add requests.
  for (const auto& r : Only(a.Sent(), "POST", "/playlists/")) out.push_back(Ids(BodyUris(r)));
  return out;
}

std::vector<std::string> Concat(const std::vector<std::vector<std::string>>& batches) {
  std::vector<std::string> all;
  for (const auto& b : batches) all.insert(all.end(), b.begin(), b.end());
  return all;
}

// What every builder sends after its first recommendation request, with `play` standing for
// the play requests. The new playlist comes first and the old one leaves last; with no
// radio recorded there is nothing to remove.
std::vector<std::string> Road(bool radio_recorded, const std::vector<std::string>& play, bool repeat) {
  // The create must come before the first add, which needs the new playlist's id. With the four
  // follow-ups at the end a radio makes five adds, the count the tests below assert.
  std::vector<std::string> calls{"POST /me/playlists", "POST /playlists/*"};
  for (int i = 0; i < 4; ++i) calls.push_back("GET /recommendations");
  calls.push_back("PUT /me/player/pause");
  // `play` can hold more than one call: when a saved device has to be woken it is play, transfer,
  // play, and everything after it keeps its place.
  calls.insert(calls.end(), play.begin(), play.end());
  if (radio_recorded) calls.push_back("DELETE /me/library");
  if (repeat) calls.push_back("PUT /me/player/repeat");
  for (int i = 0; i < 4; ++i) calls.push_back("POST /playlists/*");
  return calls;
}

// Calls with the playlist id replaced by "*".
std::vector<std::string> Shape(const std::vector<std::string>& calls) {
  std::vector<std::string> out;
  for (const auto& c : calls) {
    out.push_back(c.rfind("POST /playlists/", 0) == 0 || c.rfind("DELETE /playlists/", 0) == 0 ||
                          c.rfind("GET /playlists/", 0) == 0
                      ? c.substr(0, c.find("/playlists/") + 11) + "*"
                      : c);
  }
  return out;
}

// Inserting into the set fails for an id already seen. The check is an EXPECT, so one run reports
// every repeated id and not just the first.
void ExpectNoRepeats(const std::vector<std::string>& ids) {
  std::set<std::string> seen;
  for (const auto& id : ids) EXPECT_TRUE(seen.insert(id).second) << id << " added twice";
}

// Runs the same song radio twice, on a fresh account each time, without and then with an earlier
// radio recorded. The expected calls differ in one entry, the DELETE that takes the old playlist
// out of the library.
TEST(RadioSong, SendsTheRequestsInOrderWithOrWithoutARecordedRadio) {
  for (bool recorded : {false, true}) {
    RadioAccount a;
    ASSERT_OK(a.emu().Apply(a.Playing()));
    if (recorded) {
      auto old = a.commands().CreateRadioPlaylist(a.ctx(), "Old");
      ASSERT_OK(old);
      // Creating the old radio sends requests of its own. Dropping them from the log makes the new
      // radio's recommendation request `sent.at(0)` and keeps the call comparison to one radio.
      a.ClearLog();
    }
    ASSERT_OK(a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0));
    std::vector<std::string> want{"GET /recommendations"};
    for (const auto& c : Road(recorded, {"PUT /me/player/play"}, true)) want.push_back(c);
    const auto calls = Shape(a.Calls());
    // Both sides go through Overlapped because some of these requests are in flight together. The
    // FirstAt checks that follow pin down the pairs whose order matters whatever overlaps.
    EXPECT_EQ(Overlapped(calls), Overlapped(want)) << "recorded=" << recorded;
    // What overlaps still keeps to what it depends on.
    EXPECT_LT(FirstAt(calls, "PUT /me/player/pause"), FirstAt(calls, "PUT /me/player/play"));
    EXPECT_GT(FirstAt(calls, "PUT /me/player/repeat"), FirstAt(calls, "PUT /me/player/play"));
    if (recorded) {
      // The old playlist may leave the library only after playback has been asked to move to the
      // new one.
      EXPECT_GT(FirstAt(calls, "DELETE /me/library"), FirstAt(calls, "PUT /me/player/play"));
    }
    const auto sent = a.Sent();
    // The seed song takes one place in the first batch, so 99 recommendations and the seed make
    // 100, the most Spotify accepts in one add. An artist radio has no seed track to add and asks
    // for 100.
    EXPECT_EQ(sent.at(0).raw_query, "limit=99&seed_tracks=" + CatalogueTrackId(10));
    const auto creates = Only(sent, "POST", "/me/playlists");
    EXPECT_EQ(creates.back().Json()["name"], "Seed Song - autoradio");
    const auto repeat = Only(sent, "PUT", "/me/player/repeat");
    ASSERT_EQ(repeat.size(), 1u);
    // "context" repeats the playlist as a whole, where "track" would repeat a single song.
    EXPECT_EQ(repeat[0].raw_query, "state=context");
    // A fresh store: the first batch is the seed and the whole first answer. The follow-ups
    // are seeded by its second entry (the source draws the low end, k = 0).
    const auto batches = Batches(a);
    ASSERT_EQ(batches.size(), 5u);
    // Guards the read of `batches[0][2]` below, which needs the seed and at least two
    // recommendations.
    ASSERT_GE(batches[0].size(), 3u);
    EXPECT_EQ(batches[0][0], CatalogueTrackId(10));
    const auto recs = Only(sent, "GET", "/recommendations");
    for (std::size_t i = 1; i < recs.size(); ++i) {
      // Index 2 of the batch is the second recommendation, because the seed sits at index 0: k = 0
      // picks index 1 of the answer, which is one further along in the batch.
      EXPECT_EQ(recs[i].raw_query, "limit=100&seed_tracks=" + batches[0][2]);
    }
  }
}

TEST(RadioSong, TheFirstBatchLeadsWithTheSeedAndAddsEachNewRecommendationOnce) {
  RadioAccount a;
  ASSERT_OK(a.emu().Apply(a.Playing()));
  const std::string seed = CatalogueTrackId(10);
  const std::string r1 = CatalogueTrackId(20), r2 = CatalogueTrackId(21), r3 = CatalogueTrackId(22);
  // The answer holds the seed itself and r1 twice. The seed's copy must go because it already
  // leads the batch, and so must the second r1, which leaves seed, r1, r2, r3.
  a.ScriptRecommendations({r1, seed, r2, r1, r3});
  ASSERT_OK(a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0));
  const auto batches = Batches(a);
  ASSERT_EQ(batches.size(), 5u);
  EXPECT_EQ(batches[0], (std::vector<std::string>{seed, r1, r2, r3}));
  // The store holds the seed and every track added, each once, in the order added.
  const auto all = Concat(batches);
  ExpectNoRepeats(all);
  // Compares whole lists, so a track stored in a different order from the adds fails as well as
  // one missing or extra.
  EXPECT_EQ(a.StoreIds(), all);
  // The playlist holds exactly what was added.
  const std::string playlist_id = Only(a.Sent(), "POST", "/playlists/").front().path.substr(14, 22);
  // The id was cut out of an add request's path: "/v1/playlists/" is 14 characters long and a
  // Spotify id has 22.
  EXPECT_EQ(a.emu().Playlist(playlist_id)->uris, Uris(all));
}

TEST(RadioSong, FollowUpBatchesAreSeededInsideTheListAndSentEvenWhenEmpty) {
  RadioAccount a;
  ASSERT_OK(a.emu().Apply(a.Playing()));
  const std::vector<std::string> first = {CatalogueTrackId(30), CatalogueTrackId(31), CatalogueTrackId(32),
                                          CatalogueTrackId(33)};
  a.ScriptRecommendations(first);                                            // the first answer
  // The same answer serves all four follow-ups. Both tracks went into the store with the first
  // batch, so nothing new remains to add and each follow-up batch ends up empty.
  a.ScriptRecommendations({CatalogueTrackId(30), CatalogueTrackId(33)}, 4);  // all recorded already
  // One draw for each follow-up request, queued before the radio starts. With four
  // recommendations, 1 picks `first[2]` and 0 picks `first[1]`, which gives the seed order checked
  // below.
  for (std::int64_t k : {1, 0, 1, 1}) a.random().Push(k);
  ASSERT_OK(a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0));
  const auto recs = Only(a.Sent(), "GET", "/recommendations");
  ASSERT_EQ(recs.size(), 5u);
  std::vector<std::string> seeds;
  for (std::size_t i = 1; i < recs.size(); ++i) {
    EXPECT_EQ(recs[i].Param("limit"), "100");
    seeds.push_back(recs[i].Param("seed_tracks"));
  }
  // k in [0, n - 3] picks index k + 1: never the first or the last recommendation.
  EXPECT_EQ(seeds, (std::vector<std::string>{first[2], first[1], first[2], first[2]}));
  // The bounds are inclusive: n = 4 recommendations give a range of 0 to n - 3 = 1.
  for (const auto& d : a.random().draws()) EXPECT_EQ(std::make_pair(d.lo, d.hi), std::make_pair(0L, 1L));
  const auto adds = Only(a.Sent(), "POST", "/playlists/");
  // All five adds go out although four carry no tracks. The loop starts at 1 because the first add
  // holds the seed and the first answer.
  ASSERT_EQ(adds.size(), 5u);
  for (std::size_t i = 1; i < adds.size(); ++i)
    EXPECT_EQ(adds[i].Json(), (nlohmann::json{{"uris", nlohmann::json::array()}}));
}

TEST(RadioSong, FewerThanThreeRecommendationsStillGiveWhatCanBeSent) {
  struct Case {
    int recommended;
    std::size_t follow_ups;
  };
  // Below three recommendations the range 0 to n - 3 is empty, so the usual pick cannot apply.
  // With one or two, the four follow-ups are still sent, seeded by one of those. With none there
  // is nothing to seed them from, and the radio is the song alone.
  for (const Case& c : {Case{0, 0}, Case{1, 4}, Case{2, 4}}) {
    RadioAccount a;
    ASSERT_OK(a.emu().Apply(a.Playing()));
    std::vector<std::string> first;
    for (int i = 0; i < c.recommended; ++i) first.push_back(CatalogueTrackId(40 + i));
    a.ScriptRecommendations(first);
    ASSERT_OK(a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0));
    const auto recs = Only(a.Sent(), "GET", "/recommendations");
    ASSERT_EQ(recs.size(), 1 + c.follow_ups) << c.recommended;
    for (std::size_t i = 1; i < recs.size(); ++i) {
      // Accepts any of the recommended tracks as the seed, since with so few the first or last one
      // has to do. The song itself is not in the list and would fail.
      EXPECT_NE(std::find(first.begin(), first.end(), recs[i].Param("seed_tracks")), first.end());
    }
    EXPECT_EQ(Only(a.Sent(), "POST", "/playlists/").size(), 1 + c.follow_ups);
    // The seed leads the first batch even when the answer was empty.
    EXPECT_EQ(Batches(a).front().front(), CatalogueTrackId(10));
  }
}

TEST(RadioSong, ThePlayPositionIsTheGivenOneMovedOnByTheTimeSpent) {
  struct Case {
    int position;
    std::optional<std::int64_t> sent;
  };
  // The time spent is added to a non-zero position: 12000 + 1500 = 13500. A position of 0 means
  // start from the beginning, so no position is sent although the same 1500 ms pass.
  for (const Case& c : {Case{0, std::nullopt}, Case{12000, 13500}}) {
    RadioAccount a;
    ASSERT_OK(a.emu().Apply(a.Playing()));
    // 1500 ms pass while the first batch is added.
    auto& emu = a.emu();
    a.clock().MoveWhen(
        [&emu] {
          for (const auto& r : emu.Requests()) {
            // Matches an add to a playlist, not the create, whose path starts with "/v1/me/". The
            // clock therefore moves after the radio was asked for and before play is sent.
            if (r.method == "POST" && r.path.rfind("/v1/playlists/", 0) == 0) return true;
          }
          return false;
        },
        std::chrono::milliseconds(1500));
    ASSERT_OK(a.commands().RadioGivenSong(a.ctx(), SeedSong(), c.position));
    const auto play = Only(a.Sent(), "PUT", "/me/player/play");
    ASSERT_EQ(play.size(), 1u);
    const auto body = play[0].Json();
    EXPECT_EQ(body["context_uri"].get<std::string>().rfind("spotify:playlist:", 0), 0u);
    // Playback starts at the first entry, the seed song, so the position in milliseconds applies
    // to the song the radio was made from.
    EXPECT_EQ(body["offset"], (nlohmann::json{{"position", 0}}));
    if (c.sent) {
      EXPECT_EQ(body["position_ms"], *c.sent);
    } else {
      EXPECT_FALSE(body.contains("position_ms")) << body.dump();
    }
    // No device_id is given, which leaves the choice to Spotify: the device that is active now.
    EXPECT_TRUE(play[0].raw_query.empty());
  }
}

TEST(RadioSong, WithoutAnActiveDeviceItWakesTheSavedOneAndPlaysAgainThere) {
  RadioAccount a;
  a.IdleSavedDevice();
  ASSERT_OK(a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0));
  std::vector<std::string> want{"GET /recommendations"};
  // The first play fails for want of an active device, the PUT to /me/player moves playback to the
  // saved one, and the second play repeats the request there. The rest of the radio then goes on
  // as usual.
  for (const auto& c : Road(false, {"PUT /me/player/play", "PUT /me/player", "PUT /me/player/play"}, true)) {
    want.push_back(c);
  }
  EXPECT_EQ(Overlapped(Shape(a.Calls())), Overlapped(want));
  const auto play = Only(a.Sent(), "PUT", "/me/player/play");
  ASSERT_EQ(play.size(), 2u);
  EXPECT_EQ(play[0].status, 404);
  // The retry names the device instead of relying on the transfer having already made it active.
  EXPECT_EQ(play[1].raw_query, std::string("device_id=") + kDeviceId);
  EXPECT_EQ(play[1].Json()["offset"], (nlohmann::json{{"position", 0}}));
  EXPECT_EQ(a.emu().Player().context_uri.rfind("spotify:playlist:", 0), 0u);
}

TEST(RadioSong, APlayErrorOtherThanNoDeviceIsPassedOver) {
  RadioAccount a;
  ASSERT_OK(a.emu().Apply(a.Playing()));
  a.emu().AddFault("PUT", "/v1/me/player/play", emulator::Fault::ServerError(500));
  ASSERT_OK(a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0));
  std::vector<std::string> want{"GET /recommendations"};
  for (const auto& c : Road(false, {"PUT /me/player/play"}, true)) want.push_back(c);
  // One play request and no transfer: a 500 is not taken for a missing device. Repeat and the
  // follow-up adds are still sent, and the call as a whole succeeds.
  EXPECT_EQ(Overlapped(Shape(a.Calls())), Overlapped(want));
}

TEST(RadioSong, AFailedFirstRecommendationChangesNothing) {
  RadioAccount a;
  ASSERT_OK(a.emu().Apply(a.Playing()));
  auto old = a.commands().CreateRadioPlaylist(a.ctx(), "Old");
  ASSERT_OK(old);
  // Puts a known track in the store, so the last check can tell a store left alone from one that
  // was emptied or rewritten.
  a.RecordInStore({CatalogueTrackId(1)});
  a.ClearLog();
  a.emu().AddFault("GET", "/v1/recommendations", emulator::Fault::ServerError(503));
  auto radio = a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0);
  ASSERT_FALSE(radio.ok());
  EXPECT_EQ(radio.error().http_status(), 503);
  // The failed request is the whole log: no playlist is created, playback is not paused and the
  // old radio is not removed. This holds because the recommendations are asked for before anything
  // is changed.
  EXPECT_EQ(a.Calls(), (std::vector<std::string>{"GET /recommendations"}));
  EXPECT_EQ(a.StoreIds(), (std::vector<std::string>{CatalogueTrackId(1)}));
}

TEST(RadioSong, ATrackWithoutAnIdIsRefusedBeforeAnyRequest) {
  RadioAccount a;
  // The id is left unset, as for a local file. A radio cannot be seeded without one, so the call
  // fails up front with a message that names the track.
  spotify::SimplifiedTrack local;
  local.name = "Home recording";
  auto radio = a.commands().RadioGivenSong(a.ctx(), local, 0);
  ASSERT_FALSE(radio.ok());
  EXPECT_NE(radio.error().message().find("Home recording"), std::string::npos);
  EXPECT_TRUE(a.Calls().empty());
}

TEST(RadioArtist, SeedsByTheArtistAndLeadsWithNothing) {
  RadioAccount a;
  ASSERT_OK(a.emu().Apply(a.Playing()));
  const std::string r1 = CatalogueTrackId(50), r2 = CatalogueTrackId(51), r3 = CatalogueTrackId(52);
  a.ScriptRecommendations({r1, r2, r1, r3});
  ASSERT_OK(a.commands().RadioGivenArtist(a.ctx(), SeedArtist()));
  std::vector<std::string> want{"GET /recommendations"};
  for (const auto& c : Road(false, {"PUT /me/player/play"}, true)) want.push_back(c);
  EXPECT_EQ(Overlapped(Shape(a.Calls())), Overlapped(want));
  const auto sent = a.Sent();
  // The full 100 are asked for, as no seed track takes up a place in the first batch.
  EXPECT_EQ(sent.at(0).raw_query, "limit=100&seed_artists=" + *SeedArtist().id);
  EXPECT_EQ(Only(sent, "POST", "/me/playlists").back().Json()["name"], "Seed Artist - autoradio");
  const auto batches = Batches(a);
  ASSERT_EQ(batches.size(), 5u);
  // The repeated r1 is dropped, and the batch begins with the first recommendation because an
  // artist is not itself a track to add.
  EXPECT_EQ(batches[0], (std::vector<std::string>{r1, r2, r3}));
  const auto all = Concat(batches);
  ExpectNoRepeats(all);
  EXPECT_EQ(a.StoreIds(), all);
  const auto play = Only(sent, "PUT", "/me/player/play");
  ASSERT_EQ(play.size(), 1u);
  // An artist radio has no song to carry on with, so it starts its first track from the beginning.
  EXPECT_FALSE(play[0].Json().contains("position_ms"));
}

TEST(RadioArtist, GoesOnAfterAFailedPlayWithoutWakingADevice) {
  struct Case {
    std::string name;
    emulator::Fault fault;
  };
  // Written out by hand to carry the NO_ACTIVE_DEVICE reason, the answer that makes a song radio
  // wake the saved device. An artist radio must treat it like any other play error.
  emulator::Fault no_device;
  no_device.status = 404;
  no_device.body =
      R"({"error":{"status":404,"message":"Player command failed: No active device found","reason":"NO_ACTIVE_DEVICE"}})";
  for (const Case& c : {Case{"server error", emulator::Fault::ServerError(500)}, Case{"no active device", no_device}}) {
    RadioAccount a;
    ASSERT_OK(a.emu().Apply(a.Playing()));
    // With a device saved there is one that could be woken, so the absence of "PUT /me/player"
    // shows that the artist radio chose not to, not that it had nothing to wake.
    a.SaveDevice();
    a.emu().AddFault("PUT", "/v1/me/player/play", c.fault);
    ASSERT_OK(a.commands().RadioGivenArtist(a.ctx(), SeedArtist()));
    std::vector<std::string> want{"GET /recommendations"};
    for (const auto& call : Road(false, {"PUT /me/player/play"}, true)) want.push_back(call);
    EXPECT_EQ(Overlapped(Shape(a.Calls())), Overlapped(want)) << c.name;
  }
}

}  // namespace
}  // namespace melko::radio_testing

namespace melko::radio_testing {
namespace {

// What `radio` seeds from: the calls up to and including the first recommendation request,
// that request's seed, and the position it plays at.
TEST(RadioCommand, SeedsFromWhatPlaysOrFromARandomSavedTrack) {
  struct Case {
    std::string name;
    enum { Playing, Paused, Nothing } state;
    std::vector<std::int64_t> draw;
    std::vector<std::string> calls;
    int seed_saved;  // index into the saved tracks; -1: the playing track
    std::optional<std::int64_t> position;
  };
  // A playing track is the seed itself and needs no draw. Paused or with nothing loaded, the seed
  // comes from the saved tracks, and with nothing loaded the saved device is woken before they are
  // fetched.
  const std::vector<Case> cases = {
      {"playing",
       Case::Playing,
       {},
       {"GET /me/player/currently-playing?additional_types=episode", "GET /recommendations"},
       -1,
       std::nullopt},
      {"paused",
       Case::Paused,
       {3},
       {"GET /me/player/currently-playing?additional_types=episode", "GET /me/tracks?limit=10", "GET /recommendations"},
       3,
       45000},
      {"nothing loaded",
       Case::Nothing,
       {9},
       {"GET /me/player/currently-playing?additional_types=episode", "PUT /me/player", "GET /me/tracks?limit=10",
        "GET /recommendations"},
       9,
       std::nullopt},
  };
  for (const auto& c : cases) {
    RadioAccount a;
    if (c.state == Case::Nothing) {
      a.IdleSavedDevice();
      emulator::WorldSetup s;
      // More tracks are saved than the ten the command requests, so the draw range checked below
      // shows that it picks from the fetched page and not from the whole collection.
      s.saved_tracks = 20;
      ASSERT_OK(a.emu().Apply(s));
    } else {
      emulator::WorldSetup s = a.Playing("", 1, c.state == Case::Playing, 45000);
      s.saved_tracks = 20;
      ASSERT_OK(a.emu().Apply(s));
    }
    for (auto v : c.draw) a.random().Push(v);
    ASSERT_OK(a.commands().Radio(a.ctx()));
    auto calls = a.Calls(true);
    // Has to hold before the resize, which would otherwise pad a short list with empty strings.
    ASSERT_GE(calls.size(), c.calls.size()) << c.name;
    calls.resize(c.calls.size());
    // Cuts the query off the recommendation request, since the seed in it depends on the case and
    // is checked separately below.
    calls.back() = calls.back().substr(0, calls.back().find('?'));
    EXPECT_EQ(calls, c.calls) << c.name;
    if (!c.draw.empty()) {
      // Inclusive bounds over a page of ten: 0 to 9, so the draw of 9 in the last case is the
      // final track of the page.
      EXPECT_EQ(std::make_pair(a.random().draws().at(0).lo, a.random().draws().at(0).hi),
                std::make_pair(std::int64_t{0}, std::int64_t{9}))
          << c.name;
    }
    const std::string seed =
        c.seed_saved < 0 ? CatalogueTrackId(1) : a.emu().SavedTrackIds().at(static_cast<std::size_t>(c.seed_saved));
    EXPECT_EQ(Only(a.Sent(), "GET", "/recommendations").at(0).Param("seed_tracks"), seed) << c.name;
    const auto play = Only(a.Sent(), "PUT", "/me/player/play").at(0).Json();
    // A lower bound and not an exact value, because the position moves on by whatever time the
    // command takes before it sends play.
    if (c.state == Case::Playing) {
      EXPECT_GE(play["position_ms"].get<std::int64_t>(), 45000) << "the playing track goes on where it was";
    } else if (c.position) {
      EXPECT_EQ(play["position_ms"], *c.position) << c.name;
    } else {
      EXPECT_FALSE(play.contains("position_ms")) << c.name;
    }
  }
}

TEST(RadioCommand, NoSavedTracksToFallBackOnIsAClearError) {
  // Reaches the saved tracks by both routes, with no playback at all and with a paused track, and
  // finds none either way.
  for (bool nothing_loaded : {true, false}) {
    RadioAccount a;
    if (nothing_loaded) {
      a.IdleSavedDevice();
    } else {
      ASSERT_OK(a.emu().Apply(a.Playing("", 0, false)));
    }
    auto radio = a.commands().Radio(a.ctx());
    ASSERT_FALSE(radio.ok());
    EXPECT_NE(radio.error().message().find("no saved songs"), std::string::npos) << radio.error().message();
    // The empty list of saved tracks is the last thing asked for, so no recommendation request or
    // new playlist follows it.
    EXPECT_EQ(a.Calls(true).back(), "GET /me/tracks?limit=10");
    EXPECT_FALSE(a.RadioFileExists());
  }
}

}  // namespace
}  // namespace melko::radio_testing

namespace melko::radio_testing {
namespace {

// Two playing items that cannot be a seed, handled differently: a local file has no id but is
// still music, so a saved track stands in for it, while an episode is refused with an error.
TEST(RadioCommand, ALocalFilePlayingSeedsFromTheSavedTracksAnEpisodeSaysItCannotSeed) {
  for (const std::string item :
       {R"({"type":"episode","id":"5Ylc8ZNOFT2IL3ukVjNJzr","uri":"spotify:episode:5Ylc8ZNOFT2IL3ukVjNJzr"})",
        R"({"type":"track","id":null,"is_local":true,"name":"Demo","uri":"spotify:local:a:b:Demo:100"})"}) {
    RadioAccount a;
    emulator::WorldSetup s = a.Playing();
    s.saved_tracks = 5;
    ASSERT_OK(a.emu().Apply(s));
    emulator::Fault answer;
    answer.status = 200;
    // The item is spliced into a complete player answer, which the fault returns with status 200
    // in place of the emulator's own.
    answer.body = R"({"timestamp":1,"is_playing":true,"progress_ms":0,"context":null,"item":)" + item + "}";
    a.emu().AddFault("GET", "/v1/me/player/currently-playing", answer);
    // Picks the last of the five saved tracks for the local file. The episode case fails before
    // any draw is needed.
    a.random().Push(4);
    if (item.find("episode") != std::string::npos) {
      // Nothing about an episode leads to songs: the radio says so and changes nothing.
      auto radio = a.commands().Radio(a.ctx());
      ASSERT_FALSE(radio.ok());
      EXPECT_NE(radio.error().message().find("an episode cannot seed a radio"), std::string::npos);
      // The error comes straight after the player was read: no saved tracks are fetched and no
      // recommendations are requested.
      EXPECT_EQ(a.Calls(true), std::vector<std::string>{"GET /me/player/currently-playing?additional_types=episode"});
      EXPECT_FALSE(a.RadioFileExists());
      continue;
    }
    ASSERT_OK(a.commands().Radio(a.ctx()));
    auto calls = a.Calls(true);
    // Keeps the calls that lead up to the seed. The rest of the radio is covered by the song
    // tests.
    calls.resize(3);
    EXPECT_EQ(calls[0], "GET /me/player/currently-playing?additional_types=episode");
    EXPECT_EQ(calls[1], "GET /me/tracks?limit=10") << "no device is woken: one is playing";
    EXPECT_EQ(calls[2], "GET /recommendations?limit=99&seed_tracks=" + a.emu().SavedTrackIds().at(4)) << item;
  }
}

}  // namespace
}  // namespace melko::radio_testing
