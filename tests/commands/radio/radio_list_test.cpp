// Radios from a list of tracks, and the choice of that list from a playlist, an album or the
// saved tracks: pages, shuffles, seeds and names.
#include <gtest/gtest.h>

#include <map>

#include "base/files.hpp"
#include "commands/radio/radio_fixture.hpp"

namespace melko::radio_testing {
namespace {

std::vector<std::string> Shape(const std::vector<std::string>& calls) {
  std::vector<std::string> out;
  for (const auto& c : calls) {
    const auto at = c.find("/playlists/");
    out.push_back(at != std::string::npos && c.find("/me/playlists") == std::string::npos ? c.substr(0, at + 11) + "*"
                                                                                          : c);
  }
  return out;
}

// The road of every list radio after its first recommendation request, with no radio
// recorded before (so none to remove), with repeat turned on once it plays.
std::vector<std::string> ListRoad() {
  // Callers put the first recommendation request in front, because Overlapped treats every later
  // one as a follow-up. Both sides of a comparison go through Overlapped, so the places of the
  // follow-ups, the pause and the repeat in this list do not matter, but the order of the
  // creation, the adds and the play does.
  std::vector<std::string> calls{"POST /me/playlists", "POST /playlists/*"};
  for (int i = 0; i < 4; ++i) calls.push_back("GET /recommendations");
  calls.insert(calls.end(), {"PUT /me/player/pause", "PUT /me/player/play", "PUT /me/player/repeat"});
  for (int i = 0; i < 4; ++i) calls.push_back("POST /playlists/*");
  return calls;
}

// The track ids of the add requests, one entry per request in the order sent. Creating the
// playlist goes to "/me/playlists", which the prefix does not match, so entry 0 is the first list
// put into the radio.
std::vector<std::vector<std::string>> Batches(RadioAccount& a) {
  std::vector<std::vector<std::string>> out;
  for (const auto& r : Only(a.Sent(), "POST", "/playlists/")) out.push_back(Ids(BodyUris(r)));
  return out;
}

// Reads the latest creation request, so a radio must have been built before this is called.
std::string RadioName(RadioAccount& a) { return Only(a.Sent(), "POST", "/me/playlists").back().Json()["name"]; }

// Keeps empty parts: "a,b" gives two entries, "a," gives "a" and an empty one, and an empty text
// gives a single empty entry. The result therefore has at least one element, which is why a
// missing parameter still fails the comparisons with real ids.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    out.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

// The draws of a Fisher–Yates shuffle of `count` items: [0, i] for i from count - 1 down to 1.
std::vector<std::pair<std::int64_t, std::int64_t>> ShuffleRanges(std::int64_t count) {
  // Three items give [0, 2] and [0, 1]. With one item or none the loop does not run; count is
  // signed, so count - 1 may be -1 without wrapping.
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  for (std::int64_t i = count - 1; i >= 1; --i) out.emplace_back(0, i);
  return out;
}

// Stops at the end of the recorded draws, so an operation that drew too few times yields a shorter
// list and a failed comparison instead of a read past the end.
std::vector<std::pair<std::int64_t, std::int64_t>> Ranges(const ScriptedRandom& r, std::size_t from,
                                                          std::size_t count) {
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  for (std::size_t i = from; i < from + count && i < r.draws().size(); ++i) {
    out.emplace_back(r.draws()[i].lo, r.draws()[i].hi);
  }
  return out;
}

TEST(RadioList, LeadsWithTheFirstSeedRecordsItAndPlaysOnRepeat) {
  RadioAccount a;
  ASSERT_OK(a.emu().Apply(a.Playing()));
  const std::string s0 = CatalogueTrackId(60), s1 = CatalogueTrackId(61);
  const std::string r1 = CatalogueTrackId(70), r2 = CatalogueTrackId(71);
  // The service's answer repeats the first seed between two new tracks, which is the case the
  // batch check below is about.
  a.ScriptRecommendations({r1, s0, r2});
  ASSERT_OK(a.commands().RadioGivenList(a.ctx(), {s0, s1}, "Mix"));
  std::vector<std::string> want{"GET /recommendations"};
  for (const auto& c : ListRoad()) want.push_back(c);
  EXPECT_EQ(Overlapped(Shape(a.Calls())), Overlapped(want));
  EXPECT_EQ(a.Sent().at(0).raw_query, "limit=99&seed_tracks=" + s0 + "%2C" + s1);
  EXPECT_EQ(RadioName(a), "Mix - autoradio");
  const auto batches = Batches(a);
  // The first seed leads the radio and is recorded like every other track: its
  // recommendation is not added a second time.
  EXPECT_EQ(batches.at(0), (std::vector<std::string>{s0, r1, r2}));
  const auto store = a.StoreIds();
  ASSERT_TRUE(store.has_value());
  // The store must hold the tracks of all add requests in the order they were sent, the later
  // batches included, not just the first list.
  std::vector<std::string> want_store{s0, r1, r2};
  for (std::size_t i = 1; i < batches.size(); ++i)
    want_store.insert(want_store.end(), batches[i].begin(), batches[i].end());
  EXPECT_EQ(*store, want_store);
  const auto repeats = Only(a.Sent(), "PUT", "/me/player/repeat");
  ASSERT_EQ(repeats.size(), 1u);
  EXPECT_EQ(repeats.front().Param("state"), "context");
}

// Follow-up lists and refill after refill that keep recommending the lead and each other's
// tracks: the radio never holds a track twice.
TEST(RadioList, ManyFollowUpsNeverPutATrackInTwice) {
  RadioAccount a;
  ASSERT_OK(a.emu().Apply(a.Playing()));
  const std::string s0 = CatalogueTrackId(60), s1 = CatalogueTrackId(61);
  std::vector<std::string> recs{s0};
  for (int i = 70; i < 90; ++i) recs.push_back(CatalogueTrackId(i));
  // Five answers cover the first request and the four follow-ups, so each of those lists brings
  // the same 21 tracks and offers the lead again.
  a.ScriptRecommendations(recs, 5);
  ASSERT_OK(a.commands().RadioGivenList(a.ctx(), {s0, s1}, "Mix"));
  auto text = ReadFile(a.RadioFile());
  ASSERT_TRUE(text.ok());
  const std::string id = nlohmann::json::parse(*text).value("id", "");
  for (int round = 0; round < 4; ++round) {
    // Playback is at the first track, so nothing has been heard yet and the lead still belongs in
    // the radio after each refill.
    ASSERT_OK(a.emu().Apply(a.Playing("spotify:playlist:" + id, 0)));
    std::vector<std::string> more{s0};
    // The windows overlap from round to round: tracks 70 to 99, then 80 to 109, 90 to 119 and 100
    // to 129. Each answer mixes tracks offered before with new ones.
    for (int i = 70 + 10 * round; i < 100 + 10 * round; ++i) more.push_back(CatalogueTrackId(i));
    a.ScriptRecommendations(more, 50);
    // With nothing kept in memory, the refill has to recognise earlier tracks from what was
    // written down.
    a.StartNewProcess();
    ASSERT_OK(a.commands().RefillRadio(a.ctx()));
    // Canned answers are faults to the emulator; clearing them keeps unused ones of this round out
    // of the next.
    a.emu().ClearFaults();
  }
  const auto uris = a.emu().Playlist(id)->uris;
  std::map<std::string, int> count;
  for (const auto& u : uris) ++count[u];
  for (const auto& [u, n] : count) EXPECT_EQ(n, 1) << u << " is in the radio " << n << " times";
  // operator[] gives 0 for a missing key, so a lead that was dropped fails here, which the loop
  // above would not notice.
  EXPECT_EQ(count[CatalogueTrackUri(60)], 1) << "the lead is in the radio once";
}

TEST(RadioList, WithoutAnActiveDeviceItWakesTheSavedOneAndPlaysThere) {
  RadioAccount a;
  a.IdleSavedDevice();
  ASSERT_OK(a.commands().RadioGivenList(a.ctx(), {CatalogueTrackId(60)}, "Mix"));
  const auto play = Only(a.Sent(), "PUT", "/me/player/play");
  // One play request goes out before the saved device is woken and one after the transfer, and the
  // second names the device.
  ASSERT_EQ(play.size(), 2u);
  EXPECT_EQ(play[1].raw_query, std::string("device_id=") + kDeviceId);
  std::vector<std::string> players;
  for (const auto& call : a.Calls()) {
    // The prefix also matches the bare "PUT /me/player", the transfer of playback, which has to
    // stand between the two play requests. This order is compared directly, without Overlapped.
    if (call.rfind("PUT /me/player", 0) == 0) players.push_back(call);
  }
  EXPECT_EQ(players, (std::vector<std::string>{"PUT /me/player/pause", "PUT /me/player/play", "PUT /me/player",
                                               "PUT /me/player/play", "PUT /me/player/repeat"}));
}

TEST(RadioList, SeedListsOfNoneOrMoreThanFiveAreRefusedBeforeAnyRequest) {
  // The two values lie just outside the accepted range of one to five seeds. No player is set up,
  // since the refusal must come before anything is sent.
  for (std::size_t n : {0u, 6u}) {
    RadioAccount a;
    std::vector<std::string> seeds;
    for (std::size_t i = 0; i < n; ++i) seeds.push_back(CatalogueTrackId(static_cast<int>(i)));
    EXPECT_FALSE(a.commands().RadioGivenList(a.ctx(), seeds, "Mix").ok()) << n;
    EXPECT_TRUE(a.Calls().empty()) << n;
  }
}

// Creates the playlist in the emulator and returns it as a listing would show it, with the id the
// emulator chose and the track count in `items`. That count is what the page choice works from, so
// it must agree with the playlist made.
spotify::SimplifiedPlaylist Listed(RadioAccount& a, int tracks, const std::string& name = "Road Trip") {
  emulator::WorldSetup s;
  emulator::PlaylistSetup p;
  p.name = name;
  p.tracks = tracks;
  s.playlists = {p};
  auto made = a.emu().Apply(s);
  EXPECT_TRUE(made.ok());
  spotify::SimplifiedPlaylist out;
  out.id = made->playlist_ids.at(0);
  out.name = name;
  out.items = spotify::PlaylistItemsRef{std::nullopt, tracks};
  return out;
}

TEST(RadioPlaylistRadio, ChoosesARandomPageThatIsNeverTheLast) {
  struct Case {
    int tracks;
    std::vector<std::int64_t> page_draw;  // scripted draw for the page; empty: none is made
    int offset;
  };
  // With pages of 50, up to 50 tracks make one page and need no draw. 51 and 100 tracks make two,
  // so the draw is from [0, 0] and gives the first. 101 tracks make three, so the draw is from [0,
  // 1], and a 1 means offset 50.
  for (const Case& c :
       {Case{3, {}, 0}, Case{50, {}, 0}, Case{51, {0}, 0}, Case{100, {0}, 0}, Case{101, {0}, 0}, Case{101, {1}, 50}}) {
    RadioAccount a;
    ASSERT_OK(a.emu().Apply(a.Playing()));
    const auto playlist = Listed(a, c.tracks);
    for (auto v : c.page_draw) a.random().Push(v);
    ASSERT_OK(a.commands().RadioFromPlaylist(a.ctx(), playlist));
    const auto sent = a.Sent();
    const auto& page = sent.at(0);
    EXPECT_EQ(page.method + " " + page.path, "GET /v1/playlists/" + playlist.id + "/items");
    EXPECT_EQ(page.Param("additional_types"), "episode,track");
    EXPECT_EQ(page.Param("limit"), "50");
    EXPECT_EQ(page.Param("offset"), std::to_string(c.offset)) << c.tracks;
    // Without a page draw the first recorded draw belongs to the shuffle, so its range says
    // nothing about pages.
    if (!c.page_draw.empty()) {
      // Rounds up: (101 + 49) / 50 = 3 pages, so the highest page index drawn is 3 - 2 = 1 and the
      // short last page, index 2, is left out.
      const std::int64_t pages = (c.tracks + 49) / 50;
      EXPECT_EQ(std::make_pair(a.random().draws().at(0).lo, a.random().draws().at(0).hi),
                std::make_pair(std::int64_t{0}, pages - 2))
          << c.tracks;
    }
    EXPECT_EQ(RadioName(a), "Road Trip - autoradio");
    std::vector<std::string> want{"GET /playlists/*", "GET /recommendations"};
    for (const auto& call : ListRoad()) want.push_back(call);
    EXPECT_EQ(Overlapped(Shape(a.Calls())), Overlapped(want));
  }
}

TEST(RadioPlaylistRadio, TheShuffledPageGivesUpToFiveSeedsAndTheFirstLeadsTheRadio) {
  struct Case {
    int tracks;
    std::vector<std::int64_t> shuffle;  // the draws for i = count - 1 .. 1
    std::vector<int> seed_positions;    // positions in the playlist of the seeds, in order
  };
  // [a,b,c] with j = 0, 0: i=2 swaps c and a (c,b,a), i=1 swaps b and c (b,c,a).
  // With j = i throughout nothing moves; j = 1, 0 gives (a,c,b) then (c,a,b). Seven tracks,
  // j = 0: x1..x6 then x0; five are taken.
  for (const Case& c : {Case{3, {0, 0}, {1, 2, 0}}, Case{3, {2, 1}, {0, 1, 2}}, Case{3, {1, 0}, {2, 0, 1}},
                        Case{7, {0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5}}}) {
    RadioAccount a;
    ASSERT_OK(a.emu().Apply(a.Playing()));
    const auto playlist = Listed(a, c.tracks);
    // These playlists fit on one page, so no page is drawn and the scripted values go straight to
    // the shuffle.
    for (auto v : c.shuffle) a.random().Push(v);
    ASSERT_OK(a.commands().RadioFromPlaylist(a.ctx(), playlist));
    EXPECT_EQ(Ranges(a.random(), 0, c.shuffle.size()), ShuffleRanges(c.tracks));
    const auto uris = a.emu().Playlist(playlist.id)->uris;
    std::vector<std::string> want;
    // Positions refer to the playlist as the emulator holds it, so the expected seeds are read
    // from there and not from the request under test.
    for (int p : c.seed_positions) want.push_back(Ids({uris.at(static_cast<std::size_t>(p))}).front());
    const auto recs = Only(a.Sent(), "GET", "/recommendations");
    EXPECT_EQ(Split(recs.at(0).Param("seed_tracks")), want) << c.tracks;
    EXPECT_EQ(Batches(a).at(0).at(0), want.front());
  }
}

TEST(RadioPlaylistRadio, ARadioOfTheRadioPlaylistKeepsOneSuffix) {
  RadioAccount a;
  ASSERT_OK(a.emu().Apply(a.Playing()));
  // The chosen playlist already carries the suffix that radios get, as happens when a radio is
  // made from a radio.
  ASSERT_OK(a.commands().RadioFromPlaylist(a.ctx(), Listed(a, 20, "Road Trip - autoradio")));
  EXPECT_EQ(RadioName(a), "Road Trip - autoradio");
}

TEST(RadioPlaylistRadio, AnEmptyPlaylistIsRefusedWithoutARequest) {
  RadioAccount a;
  spotify::SimplifiedPlaylist empty;
  empty.id = "37i9dQZF1DXcBWIGoYBM5M";
  empty.name = "Nothing";
  // The count is given in `tracks` here, where the other tests use `items`; a 0 in either place
  // has to be enough to refuse without reading the playlist.
  empty.tracks = spotify::PlaylistItemsRef{std::nullopt, 0};
  auto radio = a.commands().RadioFromPlaylist(a.ctx(), empty);
  ASSERT_FALSE(radio.ok());
  EXPECT_EQ(radio.error().message(), "This playlist is empty");
  EXPECT_TRUE(a.Calls().empty());
}

TEST(RadioPlaylistRadio, EntriesWithoutATrackAreNoSeeds) {
  RadioAccount a;
  ASSERT_OK(a.emu().Apply(a.Playing()));
  const std::string kept = CatalogueTrackId(80);
  // Four entries, one usable: a null track, an episode (which does have an id), an ordinary track,
  // and a local file without an id. Seeds must be ids of tracks, so one is left.
  const nlohmann::json page = {
      {"href", ""},
      {"items",
       {{{"added_at", nullptr}, {"track", nullptr}},
        {{"track",
          {{"type", "episode"}, {"id", "5Ylc8ZNOFT2IL3ukVjNJzr"}, {"uri", "spotify:episode:5Ylc8ZNOFT2IL3ukVjNJzr"}}}},
        {{"track", {{"type", "track"}, {"id", kept}, {"uri", "spotify:track:" + kept}}}},
        {{"is_local", true}, {"track", {{"type", "track"}, {"id", nullptr}, {"uri", "spotify:local:a:b:c:100"}}}}}},
      {"limit", 50},
      {"next", nullptr},
      {"offset", 0},
      {"previous", nullptr},
      {"total", 4}};
  // A fault with status 200 serves as a canned success, which allows a page with entries that the
  // emulator's own playlists need not contain.
  emulator::Fault answer;
  answer.status = 200;
  answer.body = page.dump();
  a.emu().AddFault("GET", "/v1/playlists/*", answer);
  spotify::SimplifiedPlaylist playlist;
  playlist.id = "3cEYpjA9oz9GiPac4AsH4n";
  playlist.name = "Mixed";
  playlist.items = spotify::PlaylistItemsRef{std::nullopt, 4};
  ASSERT_OK(a.commands().RadioFromPlaylist(a.ctx(), playlist));
  EXPECT_EQ(Only(a.Sent(), "GET", "/recommendations").at(0).Param("seed_tracks"), kept);
}

TEST(RadioAlbumRadio, AsksForTheFirstPageThenTheChosenOne) {
  RadioAccount a;
  ASSERT_OK(a.emu().Apply(a.Playing()));
  const auto& album = emulator::Catalogue::Standard().albums().at(5);
  // The check of the first seed below needs a second track to move to the front.
  ASSERT_GE(album.track_ids.size(), 2u);
  spotify::SimplifiedAlbum chosen;
  chosen.id = album.id;
  chosen.name = album.name;
  ASSERT_OK(a.commands().RadioFromAlbum(a.ctx(), chosen));
  const auto sent = a.Sent();
  ASSERT_GE(sent.size(), 3u);
  // The chosen album carries no track count, so the first read has to supply the total before a
  // page can be chosen. The album fits on one page, so the chosen page is the first again and the
  // same request goes out twice.
  for (int i : {0, 1}) {
    EXPECT_EQ(sent[static_cast<std::size_t>(i)].path, "/v1/albums/" + album.id + "/tracks");
    EXPECT_EQ(sent[static_cast<std::size_t>(i)].raw_query, "limit=50&offset=0") << "no market: the token's decides";
  }
  std::vector<std::string> want{"GET /albums/" + album.id + "/tracks", "GET /albums/" + album.id + "/tracks",
                                "GET /recommendations"};
  for (const auto& call : ListRoad()) want.push_back(call);
  EXPECT_EQ(Overlapped(Shape(a.Calls())), Overlapped(want));
  EXPECT_EQ(RadioName(a), album.name + " - autoradio");
  // Unscripted draws are 0: the shuffle moves the second track to the front.
  const auto seeds = Split(Only(sent, "GET", "/recommendations").at(0).Param("seed_tracks"));
  EXPECT_EQ(seeds.front(), album.track_ids.size() > 1 ? album.track_ids[1] : album.track_ids[0]);
  // An album with fewer than five tracks gives all of them as seeds.
  EXPECT_EQ(seeds.size(), std::min<std::size_t>(5, album.track_ids.size()));
}

TEST(RadioAlbumRadio, AnAlbumWithoutTracksIsEmptyLikeAPlaylist) {
  RadioAccount a;
  emulator::Fault answer;
  answer.status = 200;
  // A total of 0 ends the operation after the first read: no second page is asked for and no radio
  // is created, hence the single call.
  answer.body = R"({"href":"","items":[],"limit":50,"next":null,"offset":0,"previous":null,"total":0})";
  a.emu().AddFault("GET", "/v1/albums/*", answer);
  spotify::SimplifiedAlbum album;
  album.id = emulator::Catalogue::Standard().albums().at(5).id;
  album.name = "Silence";
  auto radio = a.commands().RadioFromAlbum(a.ctx(), album);
  ASSERT_FALSE(radio.ok());
  EXPECT_EQ(radio.error().message(), "This playlist is empty");
  EXPECT_EQ(a.Calls().size(), 1u);
}

TEST(RadioSavedTracksRadio, PagesPastTheFirstAndEndsWithTheNewestSavedTrack) {
  struct Case {
    int saved;
    std::vector<std::int64_t> page_draw;
    int offset;
    int page_items;
  };
  // The first page is read for the total and the random page lies beyond it. 30 saved tracks leave
  // nothing there, so no draw is made and the read at offset 50 comes back empty. 120 tracks leave
  // two pages: a draw of 0 gives offset 50 with 50 entries, a 1 gives offset 100 with 20.
  for (const Case& c : {Case{30, {}, 50, 0}, Case{120, {0}, 50, 50}, Case{120, {1}, 100, 20}}) {
    RadioAccount a;
    emulator::WorldSetup s = a.Playing();
    s.saved_tracks = c.saved;
    ASSERT_OK(a.emu().Apply(s));
    for (auto v : c.page_draw) a.random().Push(v);
    ASSERT_OK(a.commands().RadioFromSavedTracks(a.ctx()));
    const auto saved = a.emu().SavedTrackIds();
    const auto sent = a.Sent();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0].path + "?" + sent[0].raw_query, "/v1/me/tracks?limit=50&offset=0");
    EXPECT_EQ(sent[1].path + "?" + sent[1].raw_query, "/v1/me/tracks?limit=50&offset=" + std::to_string(c.offset));
    if (!c.page_draw.empty()) {
      // Unlike with playlists, the last page can be chosen here: both pages after the first are in
      // the range, though the last holds 20 tracks.
      EXPECT_EQ(std::make_pair(a.random().draws().at(0).lo, a.random().draws().at(0).hi),
                std::make_pair(std::int64_t{0}, std::int64_t{1}));
    }
    // Unscripted shuffle draws are 0: the page comes out as its entries 1, 2, ... then 0.
    std::vector<std::string> want;
    // At offset 50 this gives saved tracks 51 to 54, leaving the fifth place for the newest one.
    // An empty page makes the bound -1, so the loop is skipped and the newest saved track is the
    // sole seed.
    for (int i = 1; i <= std::min(4, c.page_items - 1); ++i)
      want.push_back(saved.at(static_cast<std::size_t>(c.offset + i)));
    want.push_back(saved.at(0));
    const auto recs = Only(sent, "GET", "/recommendations");
    EXPECT_EQ(Split(recs.at(0).Param("seed_tracks")), want) << c.saved;
    // The first seed leads here as well; when the page was empty, that is the newest saved track
    // itself.
    EXPECT_EQ(Batches(a).at(0).at(0), want.front());
    EXPECT_EQ(RadioName(a), "Saved Tracks - autoradio");
  }
}

TEST(RadioSavedTracksRadio, NoSavedTracksIsSaidPlainly) {
  RadioAccount a;
  // Nothing is saved in this account, so the total from the first page settles it and no second
  // read follows.
  auto radio = a.commands().RadioFromSavedTracks(a.ctx());
  ASSERT_FALSE(radio.ok());
  EXPECT_EQ(radio.error().message(), "You have no saved songs");
  EXPECT_EQ(a.Calls(true), (std::vector<std::string>{"GET /me/tracks?limit=50&offset=0"}));
}

}  // namespace
}  // namespace melko::radio_testing
