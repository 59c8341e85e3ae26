// The recommendation source against the emulator: the service first, melko's own lists once
// the service answers 404 (remembered for a day across processes), their budget, and what
// happens on a 429 or a failed read.
#include "recommend/source.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "emulator/emulator.hpp"
#include "recommend/gather.hpp"
#include "spotify/capped_pages.hpp"
#include "support/emulated_account.hpp"

namespace melko::recommend {
namespace {

using emulator::Catalogue;
using emulator::Profile;

// A clock that stands still until a test moves it. The process facts are built on it, so a test
// can let minutes or hours pass for what was learnt without waiting for them.
class MovableClock final : public Clock {
 public:
  WallTime Now() const override { return now_; }
  void Advance(std::chrono::seconds by) { now_ = now_.Plus(by); }

 private:
  // The real time is read once, at construction. Starting from it keeps the times written to the
  // facts file realistic, and two reads without an Advance between them give the same moment.
  WallTime now_ = RealClock().Now();
};

emulator::Options WithProfile(Profile profile) {
  emulator::Options o;
  o.profile = profile;
  return o;
}

// One emulated account with its own home directory per test, on which a test can start as many
// processes as it likes. What survives from one process to the next is the facts file, the account
// and the clock. The candidates a source has gathered do not survive.
class SourceTest : public ::testing::Test {
 protected:
  // The profile is a constructor argument because the emulator is set up while the fixture is
  // built, which is too late for a test body to change. A derived fixture passes another one.
  explicit SourceTest(Profile profile = Profile::Personal) : account_(WithProfile(profile)) {}

  // One process: its own facts read from (and kept in) the same file, and its own source.
  struct Process {
    // Declared before the source, so it is destroyed after it: the source is built from these
    // facts. Held by pointer, the facts also keep their address when a Process is moved.
    std::shared_ptr<spotify::ServiceFacts> facts;
    std::unique_ptr<Source> source;
  };
  // Builds new objects on each call, so nothing held in memory is shared between two processes.
  // The client id goes in because facts belong to one application: those filed under another id
  // must not count.
  Process NewProcess() {
    Process p;
    p.facts = std::make_shared<spotify::ServiceFacts>(FactsPath(), clock_, account_.emu().options().client_id);
    p.source = std::make_unique<Source>(*p.facts);
    return p;
  }
  std::string FactsPath() const { return account_.home().ConfigDir() + "/melko/service.json"; }
  // Goes through the same client and context for every source of the test, so differences between
  // two calls come from the source, its facts or the emulator's faults.
  Result<spotify::Recommendations> Ask(Source& source, const spotify::Seeds& seeds, int limit) {
    return source.Recommend(account_.commands().Client(), account_.ctx(), seeds, limit);
  }
  // The comparison is exact, so only the profile read itself is dropped: a path below it, such as
  // /v1/me/top/tracks, stays in the log and counts against the budget.
  std::vector<emulator::LoggedRequest> Sent() {
    std::vector<emulator::LoggedRequest> out;
    for (auto& r : account_.ApiRequests()) {
      if (r.path != "/v1/me") out.push_back(std::move(r));  // the sign-in of the client
    }
    return out;
  }
  // A path counts when the prefix stands at its very start, so a trailing slash matters:
  // "/v1/albums/" counts reads of single albums, while "/v1/albums" counts those and the batch
  // read together.
  static std::size_t Count(const std::vector<emulator::LoggedRequest>& log, const std::string& prefix) {
    return static_cast<std::size_t>(std::count_if(
        log.begin(), log.end(), [&](const emulator::LoggedRequest& r) { return r.path.rfind(prefix, 0) == 0; }));
  }
  // A track without an id becomes an empty string instead of being skipped, so the result has the
  // length of the list, and two such tracks would fail a check for duplicates.
  static std::vector<std::string> Ids(const spotify::Recommendations& recs) {
    std::vector<std::string> ids;
    for (const auto& t : recs.tracks) ids.push_back(t.id.value_or(""));
    return ids;
  }
  // The most tracks one artist has in the list.
  static std::size_t MostByOneArtist(const spotify::Recommendations& recs) {
    std::map<std::string, std::size_t> count;
    std::size_t most = 0;
    for (const auto& t : recs.tracks) {
      // Each credited artist counts, so a track by two artists adds one to both. Artists without
      // an id are counted together under the empty string.
      for (const auto& a : t.artists.value_or(std::vector<spotify::SimplifiedArtist>{})) {
        most = std::max(most, ++count[a.id.value_or("")]);
      }
    }
    return most;
  }
  // The share of the list by artists of the seed artist's genres or their neighbours.
  static double GenreShare(const spotify::Recommendations& recs, const std::string& seed_artist) {
    const auto& cat = Catalogue::Standard();
    const auto& genres = cat.genres();
    std::set<std::string> near;
    for (const auto& g : cat.FindArtist(seed_artist)->genres) {
      // The genre list is treated as a ring. Adding size - 1 steps back by one without going below
      // zero: with ten genres, index 0 gives 9, 0 and 1.
      const auto i = static_cast<std::size_t>(std::find(genres.begin(), genres.end(), g) - genres.begin());
      for (std::size_t d : {genres.size() - 1, std::size_t{0}, std::size_t{1}})
        near.insert(genres[(i + d) % genres.size()]);
    }
    std::size_t in = 0;
    for (const auto& t : recs.tracks) {
      const auto* track = cat.FindTrack(t.id.value_or(""));
      // A track the catalogue does not know is not counted as near, but it stays in the divisor
      // below and so lowers the share.
      if (track == nullptr) continue;
      // Only the first artist decides whether a track is near; one shared genre is enough.
      const auto& own = cat.FindArtist(track->artist_ids[0])->genres;
      if (std::any_of(own.begin(), own.end(), [&](const std::string& g) { return near.count(g) > 0; })) ++in;
    }
    // An empty list gives 0 rather than a division by zero, so a check for a minimum share fails
    // on it.
    return recs.tracks.empty() ? 0 : static_cast<double>(in) / static_cast<double>(recs.tracks.size());
  }
  // Both seeds come from the catalogue's first track, so the seed artist is the first artist of
  // the seed track and the two kinds of seed can be judged by the same genres.
  const std::string& SeedTrack() const { return Catalogue::Standard().tracks()[0].id; }
  const std::string& SeedArtist() const { return Catalogue::Standard().tracks()[0].artist_ids[0]; }

  testing::EmulatedAccount account_;
  // Shared by all processes of a test: one Advance ages the facts for those already running and
  // those started later.
  std::shared_ptr<MovableClock> clock_ = std::make_shared<MovableClock>();
};

// The same fixture for an application whose recommendation requests the service answers with a
// list.
class BusinessSourceTest : public SourceTest {
 protected:
  BusinessSourceTest() : SourceTest(Profile::Business) {}
};

TEST_F(SourceTest, AfterThe404TheFirstListComesFromPublicPlaylistsWithinItsBudget) {
  auto process = NewProcess();
  account_.emu().ClearRequests();
  auto recs = Ask(*process.source, {.tracks = {SeedTrack()}}, 99);
  ASSERT_TRUE(recs.ok()) << recs.error().message();
  const auto ids = Ids(*recs);
  EXPECT_EQ(ids.size(), 99u);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), SeedTrack()), 0) << "never the seed";
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << "no track twice";
  // The seed leads the radio: with it, no artist has more than ten of the first hundred.
  auto with_seed = *recs;
  with_seed.tracks.insert(with_seed.tracks.begin(), spotify::Track{});
  with_seed.tracks.front().artists = std::vector<spotify::SimplifiedArtist>(1);
  with_seed.tracks.front().artists->front().id = SeedArtist();
  EXPECT_LE(MostByOneArtist(with_seed), 10u) << "no artist over a tenth of the first hundred, the seed's included";
  EXPECT_GE(GenreShare(*recs, SeedArtist()), 0.7);

  const auto sent = Sent();
  EXPECT_EQ(Count(sent, "/v1/recommendations"), 1u);
  // One is taken off for the recommendations request that got the 404; the budget covers what is
  // sent after it.
  EXPECT_LE(sent.size() - 1, static_cast<std::size_t>(kFirstListRequests));
  EXPECT_GE(Count(sent, "/v1/search"), 2u);
  EXPECT_GE(Count(sent, "/v1/playlists/"), 5u);
  for (const auto& r : sent) {
    if (r.path == "/v1/search") {
      // Playlists by name, tracks by the seed artist's genre.
      const std::string q = r.Param("q");
      EXPECT_EQ(r.Param("type"), q.rfind("genre:", 0) == 0 ? "track" : "playlist") << q;
      // This profile refuses larger search pages, so asking for more would spend a request of the
      // budget on an error.
      EXPECT_EQ(r.Param("limit"), "10");
    }
    if (r.path.rfind("/v1/playlists/", 0) == 0) {
      EXPECT_EQ(r.Param("limit"), "50");
      EXPECT_EQ(r.status, 200);
    }
    // A refused request costs as much of the budget as an answered one, so none may go to
    // something this application cannot read.
    EXPECT_NE(r.status, 403) << r.path;
  }
}

TEST_F(SourceTest, TheSameAnswersGiveTheSameList) {
  auto one = NewProcess();
  auto first = Ask(*one.source, {.tracks = {SeedTrack()}}, 99);
  ASSERT_TRUE(first.ok()) << first.error().message();
  // The second process has gathered nothing and handed out nothing, so it has to do the whole work
  // again. Asking the first source twice would not do, since it never repeats a track.
  auto two = NewProcess();
  auto second = Ask(*two.source, {.tracks = {SeedTrack()}}, 99);
  ASSERT_TRUE(second.ok()) << second.error().message();
  EXPECT_EQ(Ids(*first), Ids(*second));
}

TEST_F(SourceTest, Two404sMinutesApartAreKeptForHoursAcrossProcesses) {
  {
    // The inner scope ends this process before the clock moves, so the later ones can know about
    // its 404 only through the file.
    auto first = NewProcess();
    ASSERT_TRUE(Ask(*first.source, {.tracks = {SeedTrack()}}, 20).ok());
    // The rest of the process asks the service no more.
    account_.emu().ClearRequests();
    ASSERT_TRUE(Ask(*first.source, {.tracks = {SeedTrack()}}, 20).ok());
    EXPECT_EQ(Count(Sent(), "/v1/recommendations"), 0u);
  }
  clock_->Advance(std::chrono::minutes(1));
  account_.emu().ClearRequests();
  // The temporary process lives until the end of the full expression, so its source is valid for
  // the whole call and gone by the next line.
  ASSERT_TRUE(Ask(*NewProcess().source, {.tracks = {SeedTrack()}}, 20).ok());
  EXPECT_EQ(Count(Sent(), "/v1/recommendations"), 1u) << "one 404 is not yet a fact";

  // The process a minute later got a 404 too, but so soon after the first it settles nothing: the
  // service must be asked once more here. This 404, eleven minutes after the first, is the one
  // that makes the fact.
  clock_->Advance(std::chrono::minutes(10));
  account_.emu().ClearRequests();
  ASSERT_TRUE(Ask(*NewProcess().source, {.tracks = {SeedTrack()}}, 20).ok());
  EXPECT_EQ(Count(Sent(), "/v1/recommendations"), 1u);  // the second 404, minutes after the first

  clock_->Advance(std::chrono::hours(5));
  account_.emu().ClearRequests();
  ASSERT_TRUE(Ask(*NewProcess().source, {.tracks = {SeedTrack()}}, 20).ok());
  EXPECT_EQ(Count(Sent(), "/v1/recommendations"), 0u) << "five hours later the fact still holds";
  EXPECT_GT(Count(Sent(), "/v1/search"), 0u);

  // Seven hours after the fact was learnt. Together with the check at five hours this places the
  // end of its life between the two.
  clock_->Advance(std::chrono::hours(2));
  account_.emu().ClearRequests();
  ASSERT_TRUE(Ask(*NewProcess().source, {.tracks = {SeedTrack()}}, 20).ok());
  EXPECT_EQ(Count(Sent(), "/v1/recommendations"), 1u) << "hours later, not a day, the service is asked again";
}

// Facts in service.json learnt by another application, and in the form that named no
// application at all: neither is a fact about this one.
void PlantForeignFacts(const std::string& path, std::int64_t now) {
  // Learnt at this very moment, so age cannot be the reason for ignoring it. As a page limit the
  // value 1 would show at once in the requests.
  const nlohmann::json fact = {{"learnt_at", now}, {"value", 1}};
  nlohmann::json file = {{"recommendations_unavailable", fact},
                         {"another-client-id/recommendations_unavailable", fact},
                         {"search_page_limit", {{"learnt_at", now}, {"value", 1}}},
                         {"another-client-id/search_page_limit", {{"learnt_at", now}, {"value", 1}}}};
  // Replaces the whole file, including facts this application had learnt. The temporary stream is
  // closed at the end of the statement, so the next process finds the text complete.
  std::ofstream(path) << file.dump();
}

TEST_F(BusinessSourceTest, ASingle404LeavesTheServiceListsToLaterProcessesAndToOtherApplications) {
  // The fault is used up by one request; after it the service answers this application normally
  // again.
  account_.emu().AddFault("GET", "/v1/recommendations", emulator::Fault::ServerError(404));
  auto recs = Ask(*NewProcess().source, {.tracks = {SeedTrack()}}, 20);
  ASSERT_TRUE(recs.ok()) << recs.error().message();
  EXPECT_GT(Count(Sent(), "/v1/search"), 0u) << "that list was melko's own";

  clock_->Advance(std::chrono::minutes(10));
  account_.emu().ClearRequests();
  ASSERT_TRUE(Ask(*NewProcess().source, {.tracks = {SeedTrack()}}, 20).ok());
  EXPECT_EQ(Count(Sent(), "/v1/recommendations"), 1u) << "the service's lists are used again";
  EXPECT_EQ(Count(Sent(), "/v1/search"), 0u);

  // Were either of the planted facts taken as this application's own, the next list would come
  // from searches instead of from the service.
  PlantForeignFacts(FactsPath(), clock_->Now().unix_seconds);
  account_.emu().ClearRequests();
  ASSERT_TRUE(Ask(*NewProcess().source, {.tracks = {SeedTrack()}}, 20).ok());
  EXPECT_EQ(Count(Sent(), "/v1/recommendations"), 1u) << "another application's fact is not this one's";
  EXPECT_EQ(Count(Sent(), "/v1/search"), 0u);
}

TEST_F(SourceTest, APageLimitBelowTheServicesBoundIsIgnored) {
  PlantForeignFacts(FactsPath(), clock_->Now().unix_seconds);
  auto process = NewProcess();
  // Unlike the planted facts this one is the application's own, so it can be passed over only
  // because of its value: the searches must still ask for ten.
  process.facts->Learn(spotify::kSearchPageLimit, 1);
  // Learning the fact directly saves the 404s that would otherwise have to come first, and keeps
  // the recommendations request out of the log.
  process.facts->Learn(kNoRecommendations, 1);
  account_.emu().ClearRequests();
  ASSERT_TRUE(Ask(*process.source, {.tracks = {SeedTrack()}}, 99).ok());
  const auto sent = Sent();
  EXPECT_LE(Count(sent, "/v1/search"), 10u);
  for (const auto& r : sent) {
    if (r.path == "/v1/search") {
      EXPECT_EQ(r.Param("limit"), "10") << r.raw_query;
    }
  }
}

TEST_F(SourceTest, LaterListsDrawOnWhatWasGatheredAndNeverRepeatATrack) {
  auto process = NewProcess();
  auto first = Ask(*process.source, {.tracks = {SeedTrack()}}, 99);
  ASSERT_TRUE(first.ok()) << first.error().message();
  const auto first_ids = Ids(*first);
  account_.emu().ClearRequests();
  // A different seed, taken from the first list, so the test covers both a seed already played and
  // the earlier seed, which must not come back either.
  auto next = Ask(*process.source, {.tracks = {first_ids[3]}}, 20);
  ASSERT_TRUE(next.ok()) << next.error().message();
  EXPECT_EQ(next->tracks.size(), 20u);
  EXPECT_TRUE(Sent().empty()) << "the candidates gathered for the first list are enough";
  for (const auto& id : Ids(*next)) {
    EXPECT_EQ(std::count(first_ids.begin(), first_ids.end(), id), 0) << id;
    EXPECT_NE(id, SeedTrack());
  }
}

TEST_F(SourceTest, AnArtistSeedGivesAFullSpreadList) {
  auto process = NewProcess();
  auto recs = Ask(*process.source, {.artists = {SeedArtist()}}, 100);
  ASSERT_TRUE(recs.ok()) << recs.error().message();
  EXPECT_EQ(recs->tracks.size(), 100u);
  // No seed track is put in front here: an artist seed adds no track to the radio, so the hundred
  // tracks are the list itself and the cap is ten of them.
  EXPECT_LE(MostByOneArtist(*recs), 10u);
  EXPECT_GE(GenreShare(*recs, SeedArtist()), 0.7);
  EXPECT_LE(Sent().size() - 1, static_cast<std::size_t>(kFirstListRequests));
}

TEST_F(SourceTest, SeedListsOfNoneOrMoreThanFiveAreRefusedBeforeAnyRequest) {
  auto process = NewProcess();
  // With the fact known the source would go straight to its own searches, so an empty log shows
  // that the seeds are checked before that path as well.
  process.facts->Learn(kNoRecommendations, 1);
  account_.emu().ClearRequests();
  EXPECT_FALSE(Ask(*process.source, {}, 20).ok());
  const auto& t = Catalogue::Standard().tracks();
  // Six tracks, one more than the limit of five.
  EXPECT_FALSE(Ask(*process.source, {.tracks = {t[0].id, t[1].id, t[2].id, t[3].id, t[4].id, t[5].id}}, 20).ok());
  EXPECT_TRUE(Sent().empty());
}

TEST_F(SourceTest, AShortRetryAfterIsWaitedOutAndTheListStillComes) {
  auto process = NewProcess();
  process.facts->Learn(kNoRecommendations, 1);
  // One fault with a wait of one second, short enough to be sat out within the same call.
  account_.emu().AddFault("GET", "/v1/search", emulator::Fault::RateLimited(1));
  auto recs = Ask(*process.source, {.tracks = {SeedTrack()}}, 99);
  ASSERT_TRUE(recs.ok()) << recs.error().message();
  EXPECT_EQ(recs->tracks.size(), 99u);
  const auto sent = Sent();
  const auto limited = std::find_if(sent.begin(), sent.end(), [](const auto& r) { return r.status == 429; });
  // Must stop the test on failure, for the iterator is dereferenced below.
  ASSERT_NE(limited, sent.end());
  // The same search is sent again after the wait.
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [&](const auto& r) { return r.raw_query == limited->raw_query; }),
            2);
}

TEST_F(SourceTest, ALongRetryAfterStopsTheSendingAndTheFirstListSaysWhenToTryAgain) {
  auto process = NewProcess();
  process.facts->Learn(kNoRecommendations, 1);
  // Twenty faults, so that searches sent side by side are all refused and none slips through with
  // an answer.
  account_.emu().AddFault("GET", "/v1/search", emulator::Fault::RateLimited(120), 20);
  const auto started = std::chrono::steady_clock::now();
  auto recs = Ask(*process.source, {.tracks = {SeedTrack()}}, 99);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << "no two-minute wait";
  // The size in the message is read only when the check fails, which is when there is a list to
  // read it from.
  ASSERT_FALSE(recs.ok()) << "a list of " << recs->tracks.size() << " is no radio";
  EXPECT_EQ(recs.error().http_status(), 429);
  EXPECT_NE(recs.error().message().find("120"), std::string::npos) << recs.error().message();
  const auto sent = Sent();
  // After the searches that were already in flight, nothing more goes out.
  EXPECT_EQ(Count(sent, "/v1/playlists/"), 0u);
  EXPECT_EQ(Count(sent, "/v1/albums"), 0u);
  for (const auto& r : sent) {
    if (r.path == "/v1/search") {
      EXPECT_EQ(r.status, 429);
    }
  }
}

TEST_F(SourceTest, AFailedPlaylistReadLeavesThatPlaylistOut) {
  auto process = NewProcess();
  process.facts->Learn(kNoRecommendations, 1);
  // The pattern matches any playlist, so whichever three are read first fail.
  account_.emu().AddFault("GET", "/v1/playlists/*", emulator::Fault::ServerError(500), 3);
  auto recs = Ask(*process.source, {.tracks = {SeedTrack()}}, 99);
  ASSERT_TRUE(recs.ok()) << recs.error().message();
  // Less than the 99 asked for is accepted, because the tracks of three playlists are missing from
  // the candidates.
  EXPECT_GE(recs->tracks.size(), 90u);
  const auto sent = Sent();
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const auto& r) { return r.status == 500; }), 3);
}

// Nothing found by name or genre: the seed artist's albums fill in, up to the artist cap,
// and the user's top tracks stay out, for none of them relates to the seed.
TEST_F(SourceTest, WhenSearchesGiveNothingTheSeedArtistsAlbumsFillInAndUnrelatedTopTracksStayOut) {
  emulator::WorldSetup s;
  s.saved_tracks = 60;  // the emulator's top tracks are the saved ones
  ASSERT_TRUE(account_.emu().Apply(s).ok());
  auto process = NewProcess();
  process.facts->Learn(kNoRecommendations, 1);
  // A fault serves one request unless given a count; 100 keeps playlists and searches failing for
  // the rest of the test.
  account_.emu().AddFault("GET", "/v1/playlists/*", emulator::Fault::ServerError(500), 100);
  account_.emu().AddFault("GET", "/v1/search", emulator::Fault::ServerError(500), 100);
  // This application reads albums one at a time.
  account_.emu().AddFault("GET", "/v1/albums", emulator::Fault::ServerError(403));
  auto recs = Ask(*process.source, {.tracks = {SeedTrack()}}, 50);
  ASSERT_TRUE(recs.ok()) << recs.error().message();
  const auto ids = Ids(*recs);
  const auto& cat = Catalogue::Standard();
  std::size_t by_seed_artist = 0;
  for (const auto& id : ids) by_seed_artist += cat.FindTrack(id)->artist_ids[0] == SeedArtist();
  // The 50 tracks asked for and the seed make 51, a tenth of which is 5 in whole tracks. The seed
  // takes one of them and leaves 4.
  EXPECT_EQ(by_seed_artist, 4u) << "the seed artist's own songs: with the seed, a tenth of 51";
  EXPECT_EQ(ids.size(), by_seed_artist) << "nothing else";
  const auto saved = account_.emu().SavedTrackIds();
  for (const auto& id : ids) EXPECT_EQ(std::find(saved.begin(), saved.end(), id), saved.end()) << "a top track";
  EXPECT_EQ(std::count(ids.begin(), ids.end(), SeedTrack()), 0);
  const auto sent = Sent();
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const auto& r) { return r.path == "/v1/albums"; }), 1)
      << "the batch read is tried once";
  EXPECT_GE(Count(sent, "/v1/albums/"), 1u) << "one album at a time after the batch was refused";
  EXPECT_EQ(Count(sent, "/v1/me/top/tracks"), 1u);
  // Nothing is taken off here: the fact was learnt beforehand, so no recommendations request is
  // among those sent.
  EXPECT_LE(sent.size(), static_cast<std::size_t>(kFirstListRequests));
}

TEST_F(BusinessSourceTest, AnApplicationWithRecommendationsSendsJustThatRequest) {
  auto process = NewProcess();
  account_.emu().ClearRequests();
  auto recs = Ask(*process.source, {.tracks = {SeedTrack()}}, 99);
  ASSERT_TRUE(recs.ok()) << recs.error().message();
  // The same question put to the service without the source, to compare both the list and the
  // request. It is the second entry in the log.
  auto direct =
      spotify::GetRecommendations(account_.commands().Client(), account_.ctx(), {.tracks = {SeedTrack()}}, 99);
  ASSERT_TRUE(direct.ok());
  EXPECT_EQ(Ids(*recs), Ids(*direct)) << "the service's own answer, as it came";
  const auto sent = Sent();
  // Stops the test on any other count, since both entries are indexed next.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].path, "/v1/recommendations");
  EXPECT_EQ(sent[0].raw_query, sent[1].raw_query);
  // An answered request must leave no trace of a refusal, or later processes would stop asking.
  EXPECT_EQ(process.facts->Recall(kNoRecommendations), std::nullopt);
}

// The artist cap holds over the radio, not per list: a first list that falls short and the
// list after it still give no artist more than ten of the radio's first hundred tracks, the
// seed counted.
TEST_F(SourceTest, TheArtistCapHoldsOverTheWholeRadio) {
  auto process = NewProcess();
  process.facts->Learn(kNoRecommendations, 1);
  const auto& cat = Catalogue::Standard();
  std::vector<std::string> radio = {SeedTrack()};
  // The first list ends at track 41 of the radio, seed included, so the window of 100 reaches into
  // the second. With a cap per list an artist could have 4 of the first 40 and up to 10 more right
  // after.
  for (int limit : {40, 100, 100}) {
    auto recs = Ask(*process.source, {.tracks = {SeedTrack()}}, limit);
    ASSERT_TRUE(recs.ok()) << recs.error().message();
    for (const auto& id : Ids(*recs)) radio.push_back(id);
  }
  // The windows below index the radio up to 200, so a shorter one must end the test here.
  ASSERT_GE(radio.size(), 200u);
  for (std::size_t window : {100u, 200u}) {
    std::map<std::string, std::size_t> count;
    for (std::size_t i = 0; i < window; ++i) {
      for (const auto& a : cat.FindTrack(radio[i])->artist_ids) ++count[a];
    }
    for (const auto& [artist, n] : count) EXPECT_LE(n, window / 10) << artist << " in the first " << window;
  }
}

// Further pages of a genre spread over as much of it as search reaches, the middle first, in
// whole pages, never the first page (read already) and never past the last that search serves.
TEST(SpreadOffsets, SpanTheGenreMiddleFirst) {
  // Halves come first, then quarters, then eighths, each rounded down to a multiple of ten. For
  // 130 the half is 65, giving 60; the quarters 32 and 97 give 30 and 90; the eighths give 10, 40,
  // 80 and 110. For 9 they all round to 0, the first page, and nothing is left. Totals above 1000
  // count as 1000.
  const struct {
    int total;
    std::vector<int> offsets;
  } cases[] = {
      {0, {}},
      {9, {}},
      {80, {40, 20, 60, 10, 30, 50, 70}},
      {130, {60, 30, 90, 10, 40, 80, 110}},
      {1000, {500, 250, 750, 120, 370, 620, 870}},
      {250000, {500, 250, 750, 120, 370, 620, 870}},
  };
  for (const auto& c : cases) EXPECT_EQ(SpreadOffsets(c.total), c.offsets) << c.total;
}

}  // namespace
}  // namespace melko::recommend
