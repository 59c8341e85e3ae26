// The refill against the emulator: what it removes, what it adds, the requests it sends,
// and the exact words of every failure it wraps.
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "commands/radio/radio_fixture.hpp"

namespace melko::radio_testing {
namespace {

// The playlist as it stood before the refill. Tests address tracks by their old position, so uris
// must be the list read before any removal.
struct Radio {
  std::string id;
  std::vector<std::string> uris;
};

// A recorded radio of `tracks` tracks (with an empty store), playing its item at `offset`;
// with `legacy_context` the player names it spotify:user:<owner>:playlist:<id>.
Radio PlayingRadio(RadioAccount& a, int tracks, int offset, bool is_playing = true, bool legacy_context = false) {
  // The context is named by its place in the setup, because the playlist has no id until Apply has
  // made it.
  emulator::WorldSetup s = a.Playing("setup:playlist:0", offset, is_playing);
  s.playback->legacy_context = legacy_context;
  emulator::PlaylistSetup p;
  p.name = "Radio - autoradio";
  p.tracks = tracks;
  s.playlists = {p};
  auto made = a.emu().Apply(s);
  EXPECT_TRUE(made.ok()) << made.error().message();
  Radio r{made->playlist_ids.at(0), {}};
  r.uris = a.emu().Playlist(r.id)->uris;
  a.RecordRadio(r.id);
  return r;
}

// Calls with the radio's id as "R" and the query, for reading sequences.
std::vector<std::string> Calls(RadioAccount& a, const Radio& r) {
  std::vector<std::string> out;
  for (auto call : a.Calls(true)) {
    const auto at = call.find(r.id);
    // The id differs from playlist to playlist; with R in its place the expected sequences can be
    // constants. Just the first occurrence in a call is replaced.
    if (at != std::string::npos) call.replace(at, r.id.size(), "R");
    out.push_back(call);
  }
  return out;
}

// One inner list per request, so that a request without tracks still shows, as an empty list. The
// ids are bare, in the form StoreIds gives, and can be compared with the store directly.
std::vector<std::vector<std::string>> Adds(RadioAccount& a) {
  std::vector<std::vector<std::string>> out;
  for (const auto& req : Only(a.Sent(), "POST", "/playlists/")) out.push_back(Ids(BodyUris(req)));
  return out;
}

// Keeps full URIs, to be compared with slices of Radio::uris. A request that failed is listed too,
// since it was sent.
std::vector<std::vector<std::string>> Removals(RadioAccount& a) {
  std::vector<std::vector<std::string>> out;
  for (const auto& req : Only(a.Sent(), "DELETE", "/playlists/")) {
    EXPECT_FALSE(req.Json().contains("snapshot_id"));
    out.push_back(BodyUris(req));
  }
  return out;
}

// Half-open range: Slice(v, 0, 100) gives items 0 to 99. The caller must keep from <= to <=
// v.size(), as nothing is checked here.
std::vector<std::string> Slice(const std::vector<std::string>& v, std::size_t from, std::size_t to) {
  return {v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(to)};
}

// The bare request, which the refill sends once before each reading of pages. Page adds the limit
// and offset, for example &limit=50&offset=100 for the third page.
constexpr const char* kItems = "GET /playlists/R/items?additional_types=episode%2Ctrack";
std::string Page(int offset) { return std::string(kItems) + "&limit=50&offset=" + std::to_string(offset); }

emulator::Fault Pass() {
  emulator::Fault f;
  f.pass_through = true;
  return f;
}

// The next answers of method+path: pass `passes` of them, then fail one with 500.
void FailAfter(RadioAccount& a, const std::string& method, const std::string& path, int passes) {
  // The faults are used in order, one per matching request: passes = 2 gives two normal answers
  // and a 500 for the third, passes = 0 fails the first.
  emulator::FaultRule rule{method, path, {}};
  for (int i = 0; i < passes; ++i) rule.faults.push_back(Pass());
  rule.faults.push_back(emulator::Fault::ServerError(500));
  a.emu().AddFaults(rule);
}

TEST(RadioRefill, FiveHundredTracksPlayingTheHundredAndFirst) {
  RadioAccount a;
  const Radio r = PlayingRadio(a, 500, 100);
  // The draw is a zero-based page number: 2 * 50 gives offset 100 in the 400 tracks left, which is
  // item 200 of the old list.
  a.random().Push(2);                               // page 3 of the 8 left after the removal
  // Drawing 0 for all 49 swaps of the 50 entries moves entry 0 away from the front, so the seeds
  // are entries 1 to 5 and not 0 to 4.
  for (int i = 0; i < 49; ++i) a.random().Push(0);  // the shuffle of that page
  a.random().Push(10);                              // the batch loop's seed: candidate 11
  ASSERT_OK(a.commands().RefillRadio(a.ctx()));

  // Seeds: entries 1-5 of the chosen page of what is left (the radio's items 201-205).
  std::string seeds;
  for (std::size_t i = 201; i <= 205; ++i) seeds += (seeds.empty() ? "" : "%2C") + Ids({r.uris[i]})[0];
  const auto adds = Adds(a);
  ASSERT_EQ(adds.size(), 2u);
  ASSERT_GE(adds[0].size(), 12u);
  // The playing track is item 100, so three pages are read before it is found. The repeat request
  // falls between the first batch and the loop, and the loop sends one seed where the main request
  // sends five.
  EXPECT_EQ(Calls(a, r),
            (std::vector<std::string>{
                "GET /me/player/currently-playing?additional_types=episode", kItems, Page(0), Page(50), Page(100),
                "DELETE /playlists/R/items", kItems, Page(100), "GET /recommendations?limit=95&seed_tracks=" + seeds,
                "POST /playlists/R/items", "PUT /me/player/repeat?state=context",
                "GET /recommendations?limit=100&seed_tracks=" + adds[0][11], "POST /playlists/R/items"}));
  // The hundred listened tracks go in one request, in playlist order.
  const auto removals = Removals(a);
  ASSERT_EQ(removals.size(), 1u);
  EXPECT_EQ(removals[0], Slice(r.uris, 0, 100));
  EXPECT_EQ(std::make_pair(a.random().draws().at(0).lo, a.random().draws().at(0).hi),
            std::make_pair(std::int64_t{0}, std::int64_t{6}));
  // Missing 100: the first batch takes every candidate up to 101 of them.
  EXPECT_EQ(adds[0].size(), 95u);
  // 5 outstanding: one further batch of at most 6 tracks. Both are recorded once added, so
  // no later batch brings them again.
  EXPECT_GE(adds[1].size(), 1u);
  EXPECT_LE(adds[1].size(), 6u);
  std::vector<std::string> added = adds[0];
  added.insert(added.end(), adds[1].begin(), adds[1].end());
  EXPECT_EQ(a.StoreIds(), added);
  // The seed is candidate k + 1: with 95 candidates k runs from 0 to 95 - 3 = 92, which gives
  // indexes 1 to 93. The scripted 10 therefore picked adds[0][11].
  EXPECT_EQ(a.random().draws().back().hi, 92) << "a draw over candidates 1 to c - 2";
}

TEST(RadioRefill, TheOlderContextFormThatNamesTheOwnerIsTheSameRadio) {
  RadioAccount a;
  const Radio r = PlayingRadio(a, 500, 100, true, true);
  ASSERT_OK(a.commands().RefillRadio(a.ctx()));
  const auto removals = Removals(a);
  ASSERT_EQ(removals.size(), 1u);
  EXPECT_EQ(removals[0], Slice(r.uris, 0, 100));
  const auto adds = Adds(a);
  ASSERT_FALSE(adds.empty());
  std::size_t added = 0;
  for (const auto& batch : adds) added += batch.size();
  EXPECT_EQ(a.emu().Playlist(r.id)->uris.size(), 400u + added);
  // Shows that the player really named the radio in the longer form; without this check the test
  // could pass on the plain context URI.
  EXPECT_EQ(a.emu().Player().context_uri, "spotify:user:" + a.emu().options().user_id + ":playlist:" + r.id);
}

TEST(RadioRefill, SizesAndPositionsDecideWhatIsRemovedAndAdded) {
  struct Case {
    std::string name;
    int tracks;
    int offset;
    std::size_t first_batch;  // size of the first add request
    std::size_t adds;         // add requests in all
  };
  // The first batch may hold one track more than is missing. At 500 tracks nothing is missing, so
  // one goes in; at 600 the count is 100 below zero, none fits, and an empty add request is still
  // sent.
  for (const Case& c : {Case{"500, the first item", 500, 0, 1, 1}, Case{"600, the first item", 600, 0, 0, 1}}) {
    RadioAccount a;
    const Radio r = PlayingRadio(a, c.tracks, c.offset);
    ASSERT_OK(a.commands().RefillRadio(a.ctx()));
    const auto calls = Calls(a, r);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "GET /me/player/currently-playing?additional_types=episode", kItems, Page(0), kItems, Page(0),
                         Only(a.Sent(), "GET", "/recommendations").at(0).method + " /recommendations?" +
                             Only(a.Sent(), "GET", "/recommendations").at(0).raw_query,
                         "POST /playlists/R/items", "PUT /me/player/repeat?state=context"}))
        << c.name;
    EXPECT_TRUE(Removals(a).empty()) << c.name;
    const auto adds = Adds(a);
    ASSERT_EQ(adds.size(), c.adds) << c.name;
    EXPECT_EQ(adds[0].size(), c.first_batch) << c.name;
    EXPECT_EQ(a.StoreIds(), adds[0]) << c.name;
    EXPECT_EQ(a.emu().Playlist(r.id)->uris.size(), static_cast<std::size_t>(c.tracks) + c.first_batch);
  }
}

TEST(RadioRefill, FourHundredFiftyLeftAndThirtyCandidates) {
  RadioAccount a;
  // Nothing stands before the first item, so nothing is removed and 50 are missing; the first
  // batch could take 51 but finds 30, which leaves 20 outstanding for the loop.
  const Radio r = PlayingRadio(a, 450, 0);
  // The main answer: three tracks already used, then thirty new ones.
  std::vector<std::string> used = {CatalogueTrackId(900), CatalogueTrackId(901), CatalogueTrackId(902)};
  std::vector<std::string> fresh;
  for (int i = 0; i < 30; ++i) fresh.push_back(CatalogueTrackId(1000 + i));
  a.RecordInStore(used);
  // Used tracks stand at the front, in between and at the end, so that filtering them out must
  // keep the order of the rest.
  std::vector<std::string> main_answer = {used[0], fresh[0], used[1]};
  main_answer.insert(main_answer.end(), fresh.begin() + 1, fresh.end());
  main_answer.push_back(used[2]);
  a.ScriptRecommendations(main_answer);
  // The loop's answer: five used ones first (they count in the index), then new ones.
  std::vector<std::string> loop_answer(used.begin(), used.end());
  // Not yet used when the test starts: the first batch records these two, and the loop's check has
  // to see that.
  loop_answer.push_back(fresh[3]);
  loop_answer.push_back(fresh[4]);
  std::vector<std::string> later;
  for (int i = 0; i < 40; ++i) later.push_back(CatalogueTrackId(2000 + i));
  loop_answer.insert(loop_answer.end(), later.begin(), later.end());
  a.ScriptRecommendations(loop_answer);
  // Unscripted draws give the low end: page 1 of 9, and k = 0 in the loop.
  ASSERT_OK(a.commands().RefillRadio(a.ctx()));

  const auto adds = Adds(a);
  // The five used tracks take up places in the batch, so only 16 go in and the playlist ends at
  // 450 + 30 + 16 = 496. The loop still stops.
  ASSERT_EQ(adds.size(), 2u) << "one further batch, then the outstanding count is below zero";
  EXPECT_EQ(adds[0], fresh) << "all thirty candidates, in answer order";
  // j runs over the whole answer: indexes 0-4 are used tracks, 5-20 are added (j <= 20).
  EXPECT_EQ(adds[1], Slice(later, 0, 16));
  const auto recs = Only(a.Sent(), "GET", "/recommendations");
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[1].Param("limit"), "100");
  // The index counts unused tracks only: fresh[1] is the fourth entry of the main answer but
  // candidate 1.
  EXPECT_EQ(recs[1].Param("seed_tracks"), fresh[1]) << "k = 0 gives the second candidate";
  EXPECT_EQ(a.random().draws().back().hi, 27);
  // Every batch is recorded once it is in the playlist.
  std::vector<std::string> store = used;
  store.insert(store.end(), fresh.begin(), fresh.end());
  store.insert(store.end(), adds[1].begin(), adds[1].end());
  EXPECT_EQ(a.StoreIds(), store);
  (void)r;
}

TEST(RadioRefill, TwoHundredFiftyRemovalsGoInThreeRequests) {
  struct Case {
    int failing;  // which removal request fails (1-3), 0: none
    bool stops;
  };
  // The 250 listened tracks split into 100, 100 and 50. An error on either full group ends the
  // refill; one on the last group does not, and tracks are still added.
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{3, false}}) {
    RadioAccount a;
    const Radio r = PlayingRadio(a, 300, 250);
    if (c.failing > 0) FailAfter(a, "DELETE", "/v1/playlists/*", c.failing - 1);
    auto refilled = a.commands().RefillRadio(a.ctx());
    const auto removals = Removals(a);
    if (c.stops) {
      ASSERT_FALSE(refilled.ok()) << c.failing;
      EXPECT_EQ(refilled.error().message(), "error clearing playlist: " + refilled.error().cause()->message());
      EXPECT_EQ(refilled.error().cause()->http_status(), 500);
      EXPECT_EQ(removals.size(), static_cast<std::size_t>(c.failing));
      EXPECT_EQ(Calls(a, r).back(), "DELETE /playlists/R/items");
      continue;
    }
    ASSERT_OK(refilled);
    ASSERT_EQ(removals.size(), 3u) << c.failing;
    EXPECT_EQ(removals[0], Slice(r.uris, 0, 100));
    EXPECT_EQ(removals[1], Slice(r.uris, 100, 200));
    EXPECT_EQ(removals[2], Slice(r.uris, 200, 250));
    EXPECT_FALSE(Adds(a).empty()) << "the refill goes on after the last group";
  }
}

TEST(RadioRefill, EveryWrappedStepKeepsItsCauseUnderItsOwnWords) {
  struct Case {
    std::string words;
    int tracks;
    int offset;
    std::string method;
    std::string path;
    int passes;
  };
  // The passes pick the step when several send the same method and path. With the first item
  // playing, the playlist GETs run: bare request, one page, bare request, one page; passes = 2
  // thus fails the second bare one. The loop cases use 300 tracks: 200 are missing and one answer
  // brings at most 100, so a second recommendations request is certain.
  const std::vector<Case> cases = {
      {"orig playlist items", 100, 60, "GET", "/v1/playlists/*", 0},
      {"tracks", 100, 60, "GET", "/v1/playlists/*", 1},
      {"error clearing playlist", 300, 250, "DELETE", "/v1/playlists/*", 0},
      {"playlist items", 100, 0, "GET", "/v1/playlists/*", 2},
      {"playlist page", 100, 0, "GET", "/v1/playlists/*", 3},
      {"add tracks", 100, 0, "POST", "/v1/playlists/*", 0},
      {"repeat", 100, 0, "PUT", "/v1/me/player/repeat", 0},
      {"get recs", 300, 0, "GET", "/v1/recommendations", 1},
      {"add tracks to playlist", 300, 0, "POST", "/v1/playlists/*", 1},
  };
  for (const auto& c : cases) {
    RadioAccount a;
    PlayingRadio(a, c.tracks, c.offset);
    FailAfter(a, c.method, c.path, c.passes);
    auto refilled = a.commands().RefillRadio(a.ctx());
    ASSERT_FALSE(refilled.ok()) << c.words;
    ASSERT_NE(refilled.error().cause(), nullptr) << c.words;
    EXPECT_EQ(refilled.error().cause()->http_status(), 500) << c.words;
    EXPECT_EQ(refilled.error().message(), c.words + ": " + refilled.error().cause()->message());
    EXPECT_EQ(a.emu().PendingFaults(), 0) << c.words << ": the failing request was sent";
  }
}

TEST(RadioRefill, AStoreWithoutItsTableFailsTheCandidateCheck) {
  RadioAccount a;
  PlayingRadio(a, 100, 0);
  {
    // Opened without the create flag, so the store must exist already. The block closes this
    // connection before the refill runs.
    SQLite::Database db(a.StorePath(), SQLite::OPEN_READWRITE);
    db.exec("DROP TABLE radio");
  }
  auto refilled = a.commands().RefillRadio(a.ctx());
  ASSERT_FALSE(refilled.ok());
  ASSERT_NE(refilled.error().cause(), nullptr);
  // The words differ from those of the loop, "check song existence", so the message tells which of
  // the two checks failed. They are compared letter for letter.
  EXPECT_EQ(refilled.error().message(), "err check song existnce: " + refilled.error().cause()->message());
  EXPECT_NE(refilled.error().message().find("no such table: radio"), std::string::npos);
  EXPECT_TRUE(Only(a.Sent(), "POST", "/playlists/").empty());
}

TEST(RadioRefill, AStoreLostDuringTheBatchLoopFailsItsCheck) {
  RadioAccount a;
  PlayingRadio(a, 300, 0);
  // The loop's recommendation answer waits; meanwhile another connection drops the table.
  emulator::Fault slow = emulator::Fault::Slow(std::chrono::milliseconds(2000));
  a.emu().AddFaults({"GET", "/v1/recommendations", {Pass(), slow}});
  std::atomic<bool> dropped{false};
  std::thread dropper([&] {
    // Bounded to 2000 rounds with a pause of 2 ms each, so the thread ends even when the repeat
    // request does not come; the test then fails on dropped.
    for (int i = 0; i < 2000 && !dropped; ++i) {
      for (const auto& r : a.emu().Requests()) {
        // The repeat request marks the right moment: the first batch is past its check, and the
        // loop has not checked anything yet.
        if (r.method == "PUT" && r.path == "/v1/me/player/repeat") {
          // Waits up to 5000 ms for a lock that another connection holds; an exception thrown here
          // would leave the thread function and end the whole process.
          SQLite::Database db(a.StorePath(), SQLite::OPEN_READWRITE, 5000);
          db.exec("DROP TABLE radio");
          dropped = true;
          break;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  auto refilled = a.commands().RefillRadio(a.ctx());
  // Joined before the first ASSERT, since a failing one returns, and destroying a joinable thread
  // ends the process.
  dropper.join();
  ASSERT_TRUE(dropped);
  ASSERT_FALSE(refilled.ok());
  ASSERT_NE(refilled.error().cause(), nullptr);
  EXPECT_EQ(refilled.error().message(), "check song existence: " + refilled.error().cause()->message());
}

TEST(RadioRefill, TheStepsThatAreNotWrappedReturnTheirErrorAsItCame) {
  struct Case {
    std::string name;
    std::string method;
    std::string path;
    int passes;
  };
  // Failing the first recommendations request hits the main one, whose error comes back bare; the
  // same failure in the loop is wrapped as "get recs".
  for (const Case& c : {Case{"currently playing", "GET", "/v1/me/player/currently-playing", 0},
                        Case{"main recommendations", "GET", "/v1/recommendations", 0}}) {
    RadioAccount a;
    PlayingRadio(a, 100, 0);
    FailAfter(a, c.method, c.path, c.passes);
    auto refilled = a.commands().RefillRadio(a.ctx());
    ASSERT_FALSE(refilled.ok()) << c.name;
    EXPECT_EQ(refilled.error().http_status(), 500) << c.name;
    EXPECT_EQ(refilled.error().cause(), nullptr) << c.name << ": " << refilled.error().message();
  }
  RadioAccount a;
  PlayingRadio(a, 100, 0);
  a.account().home().dir().Write("config/melko/radio.json", "[");
  auto refilled = a.commands().RefillRadio(a.ctx());
  ASSERT_FALSE(refilled.ok());
  EXPECT_NE(refilled.error().message().find("radio.json"), std::string::npos) << refilled.error().message();
}

TEST(RadioRefill, NothingHappensUnlessTheRadioPlays) {
  struct Case {
    std::string name;
    bool recorded;
    bool other_context;
    bool is_playing;
    std::vector<std::string> calls;
  };
  for (const Case& c : {Case{"paused", true, false, false, {"GET /me/player/currently-playing"}},
                        Case{"something else", true, true, true, {"GET /me/player/currently-playing"}},
                        // No radio recorded: nothing to refill, and no placeholder playlist made for it.
                        Case{"no radio yet", false, true, true, {"GET /me/player/currently-playing"}}}) {
    RadioAccount a;
    const Radio r = PlayingRadio(a, 100, 50, c.is_playing);
    if (c.other_context) ASSERT_OK(a.emu().Apply(a.Playing("", 0, c.is_playing)));
    if (!c.recorded) std::filesystem::remove(a.RadioFile());
    ASSERT_OK(a.commands().RefillRadio(a.ctx()));
    EXPECT_EQ(a.Calls(), c.calls) << c.name;
    EXPECT_EQ(a.emu().Playlist(r.id)->uris, r.uris) << c.name;
  }
  RadioAccount idle;
  idle.IdleSavedDevice();
  ASSERT_OK(idle.commands().RefillRadio(idle.ctx()));
  EXPECT_EQ(idle.Calls(), (std::vector<std::string>{"GET /me/player/currently-playing"}));
}

TEST(RadioRefill, ARadioPlayingNoTrackIsLeftAlone) {
  for (const std::string item :
       {"null", R"({"type":"episode","id":"5Ylc8ZNOFT2IL3ukVjNJzr","uri":"spotify:episode:5Ylc8ZNOFT2IL3ukVjNJzr"})"}) {
    RadioAccount a;
    const Radio r = PlayingRadio(a, 100, 50);
    emulator::Fault answer;
    answer.status = 200;
    // The context names the radio and is_playing is true, so the item alone can be what stops the
    // refill.
    answer.body =
        R"({"timestamp":1,"is_playing":true,"progress_ms":5,"context":{"type":"playlist","uri":"spotify:playlist:)" +
        r.id + R"(","href":"","external_urls":{}},"item":)" + item + "}";
    a.emu().AddFault("GET", "/v1/me/player/currently-playing", answer);
    ASSERT_OK(a.commands().RefillRadio(a.ctx()));
    EXPECT_EQ(a.Calls(), (std::vector<std::string>{"GET /me/player/currently-playing"})) << item;
  }
}

TEST(RadioRefill, EntriesWithoutATrackAreNeitherComparedNorRemoved) {
  RadioAccount a;
  const Radio r = PlayingRadio(a, 3, 2);
  const auto ids = Ids(r.uris);
  auto track = [](const std::string& id) {
    return nlohmann::json{{"track", {{"type", "track"}, {"id", id}, {"uri", "spotify:track:" + id}}}};
  };
  const nlohmann::json page = {
      {"href", ""},
      {"items",
       {nlohmann::json{{"track", nullptr}}, track(ids[0]),
        nlohmann::json{{"track", {{"type", "episode"}, {"id", ids[2]}, {"uri", "spotify:episode:" + ids[2]}}}},
        track(ids[1]), track(ids[2])}},
      {"limit", 50},
      {"next", nullptr},
      {"offset", 0},
      {"previous", nullptr},
      {"total", 5}};
  emulator::Fault scripted;
  scripted.status = 200;
  scripted.body = page.dump();
  // The bare request gets the real answer and the first page the scripted one. Later reads are
  // answered by the emulator again.
  a.emu().AddFaults({"GET", "/v1/playlists/*", {Pass(), scripted}});
  ASSERT_OK(a.commands().RefillRadio(a.ctx()));
  const auto removals = Removals(a);
  ASSERT_EQ(removals.size(), 1u);
  // The episode carries the playing track's id, yet only a track can mark the position.
  EXPECT_EQ(removals[0], Uris({ids[0], ids[1]}));
}

TEST(RadioRefill, TheBatchLoopEndsWhenARoundFindsNothingNewOrHasNoSeed) {
  struct Case {
    std::string name;
    int candidates;
    std::size_t loop_requests;
  };
  for (const Case& c : {Case{"no candidates", 0, 0}, Case{"one", 1, 1}, Case{"two", 2, 1}, Case{"ten", 10, 1}}) {
    RadioAccount a;
    const Radio r = PlayingRadio(a, 300, 0);  // 200 missing: the loop would run
    std::vector<std::string> found;
    for (int i = 0; i < c.candidates; ++i) found.push_back(CatalogueTrackId(3000 + i));
    a.ScriptRecommendations(found);
    // Five identical answers are ready although one is enough, so a loop that went on would show
    // up as extra requests.
    a.ScriptRecommendations(found, 5);  // the loop finds only what the first batch recorded
    ASSERT_OK(a.commands().RefillRadio(a.ctx()));
    const auto recs = Only(a.Sent(), "GET", "/recommendations");
    EXPECT_EQ(recs.size(), 1 + c.loop_requests) << c.name;
    for (std::size_t i = 1; i < recs.size(); ++i) {
      // With one or two candidates the usual draw from 0 to c - 3 has no range, so the test asks
      // only that the seed is one of them.
      EXPECT_NE(std::find(found.begin(), found.end(), recs[i].Param("seed_tracks")), found.end()) << c.name;
    }
    const auto adds = Adds(a);
    // The first batch is sent even without candidates, which is why the count starts at 1 for the
    // case with none.
    ASSERT_EQ(adds.size(), 1 + c.loop_requests) << c.name;
    EXPECT_EQ(adds[0], found) << c.name;
    if (c.loop_requests > 0) {
      EXPECT_TRUE(adds.back().empty()) << "the empty batch is still sent";
    }
    (void)r;
  }
}

}  // namespace
}  // namespace melko::radio_testing
