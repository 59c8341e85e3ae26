// The request log, scripted faults and the connection count. Profile: personal.
#include <gtest/gtest.h>

#include <thread>

#include "emulator_client.hpp"

namespace melko::emulator::testing {
namespace {

// Checks what the emulator records about its traffic and how it misbehaves when told to. Tests
// queue faults through emu(), send requests, and then read the answers together with the pending
// count and the log. A request that matches a rule uses up one fault, and once the rule is spent
// the real answer returns, so the order of the requests matters. The later tests run several
// clients or emulators at once, to check connection counting, locking and start-up errors.
class EmulatorLogAndFaults : public EmulatorFixture {
 protected:
  void SetUp() override { Boot(Profile::Personal); }
};

TEST_F(EmulatorLogAndFaults, LogsMethodPathQueryBodyAndStatus) {
  // Clears what is already logged, so that entries 0 and 1 are the two requests sent below.
  emu().ClearRequests();
  const WallTime before = emu().Now();
  api().Send("PUT", "/v1/me/player/volume?volume_percent=40&device_id=a%20b", R"({"x":1})");
  Get("me");
  const auto log = emu().Requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].method, "PUT");
  EXPECT_EQ(log[0].path, "/v1/me/player/volume");
  EXPECT_EQ(log[0].Param("volume_percent"), "40");
  // Param gives the decoded value, while raw_query keeps the %20 as it was sent.
  EXPECT_EQ(log[0].Param("device_id"), "a b");
  EXPECT_EQ(log[0].raw_query, "volume_percent=40&device_id=a%20b");
  EXPECT_EQ(log[0].Json()["x"], 1);
  EXPECT_FALSE(log[0].time < before);
  EXPECT_EQ(log[1].path, "/v1/me");
  EXPECT_EQ(log[1].status, 200);
  EXPECT_EQ(log[1].headers.count("authorization"), 1u);
  emu().ClearRequests();
  EXPECT_TRUE(emu().Requests().empty());
}

TEST_F(EmulatorLogAndFaults, ScriptedAnswersAreUsedInOrderThenTheRealOneReturns) {
  FaultRule rule;
  rule.method = "GET";
  rule.path = "/v1/me";
  rule.faults = {Fault::RateLimited(7), Fault::ServerError(502), Fault::QuotaExceeded(3)};
  emu().AddFaults(rule);
  EXPECT_EQ(emu().PendingFaults(), 3);

  const Answer limited = Get("me");
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.Header("Retry-After"), "7");
  EXPECT_EQ(limited.Message(), "API rate limit exceeded");
  // Both kinds of 429 carry Retry-After; the reason member is what tells an exhausted quota from a
  // rate limit.
  EXPECT_FALSE(limited.json["error"].contains("reason"));

  EXPECT_EQ(Get("me").status, 502);
  const Answer quota = Get("me");
  EXPECT_EQ(quota.status, 429);
  EXPECT_EQ(quota.json["error"]["reason"], "QUOTA_EXCEEDED");
  EXPECT_EQ(quota.Header("Retry-After"), "3");

  EXPECT_EQ(Get("me").status, 200);
  EXPECT_EQ(emu().PendingFaults(), 0);
  const auto log = emu().Requests();
  ASSERT_GE(log.size(), 4u);
  // The log was not cleared here, so entries are counted from the end: the last four are 429, 502,
  // 429 and 200.
  EXPECT_EQ(log[log.size() - 4].status, 429);
  EXPECT_EQ(log.back().status, 200);
}

TEST_F(EmulatorLogAndFaults, FaultsMatchMethodAndPathPrefix) {
  // "*" matches the method whatever it is, and the trailing star makes the path a prefix. The
  // count of 2 covers the first two token requests; the third gets through.
  emu().AddFault("*", "/api/*", Fault::ServerError(500), 2);
  EXPECT_EQ(Get("me").status, 200);  // not matched
  EXPECT_EQ(api().PostForm("/api/token", "grant_type=refresh_token").status, 500);
  EXPECT_EQ(api().PostForm("/api/token", "grant_type=refresh_token").status, 500);
  EXPECT_EQ(api().PostForm("/api/token", "grant_type=refresh_token").status, 400);  // the real answer again
  emu().AddFault("POST", "/v1/me", Fault::ServerError(500));
  EXPECT_EQ(Get("me").status, 200);  // another method
  // A request that does not match leaves the fault unspent.
  EXPECT_EQ(emu().PendingFaults(), 1);
  emu().ClearFaults();
  EXPECT_EQ(emu().PendingFaults(), 0);
}

TEST_F(EmulatorLogAndFaults, AFaultCountCostsTheSameHoweverLarge) {
  // A billion copies would not fit in memory: the count is kept as a number.
  const long long billion = 1'000'000'000;
  emu().AddFault("GET", "/v1/me", Fault::ServerError(503), billion);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Get("me").status, 503);
  // Twenty requests took twenty faults, which leaves 999,999,980.
  EXPECT_EQ(emu().PendingFaults(), billion - 20);
  emu().ClearFaults();
  EXPECT_EQ(Get("me").status, 200);
}

TEST_F(EmulatorLogAndFaults, CustomBodyEmptyBodyMalformedBodyAndDroppedConnection) {
  Fault html;
  html.status = 503;
  html.body = "<html>upstream</html>";
  Fault empty;
  empty.status = 400;
  empty.body = "";
  emu().AddFaults({"GET", "/v1/me", {html, empty, Fault::Malformed(200), Fault::Dropped()}});

  const Answer a = Get("me");
  EXPECT_EQ(a.status, 503);
  EXPECT_EQ(a.body, "<html>upstream</html>");
  const Answer b = Get("me");
  EXPECT_EQ(b.status, 400);
  EXPECT_TRUE(b.body.empty());
  const Answer c = Get("me");
  EXPECT_EQ(c.status, 200);
  // A null json is how the client shows a body it could not parse. The content type still claims
  // JSON, so the header alone does not reveal the fault.
  EXPECT_TRUE(c.json.is_null()) << c.body;  // not JSON
  EXPECT_NE(c.Header("Content-Type").find("application/json"), std::string::npos);
  const Answer d = Get("me");
  EXPECT_FALSE(d.sent);
  // No answer went out on the dropped connection, so the log keeps the request with status 0.
  EXPECT_EQ(emu().Requests().back().status, 0);
  EXPECT_EQ(Get("me").status, 200);  // the client reconnects
}

TEST_F(EmulatorLogAndFaults, SlowAnswerStillAnswersNormally) {
  emu().AddFault("GET", "/v1/me", Fault::Slow(std::chrono::milliseconds(50)));
  const Answer a = Get("me");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.json["id"], kDefaultUserId);
}

TEST_F(EmulatorLogAndFaults, CountsConnectionsNotRequests) {
  // The fixture's own client may already have a connection, so the test counts from here instead
  // of from 0.
  const int before = emu().ConnectionsOpened();
  Http one(emu().Port());
  one.SetToken(emu().IssueTokens().access_token);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(one.Get("/v1/me").status, 200);
  EXPECT_EQ(emu().ConnectionsOpened(), before + 1);  // keep-alive past the library's default of 5
  Http two(emu().Port());
  // Sent without a token and with the answer ignored, because opening the connection is what
  // counts.
  two.Get("/v1/me");
  EXPECT_EQ(emu().ConnectionsOpened(), before + 2);
}

TEST_F(EmulatorLogAndFaults, ServesManyThreadsAtOnce) {
  const std::string token = emu().IssueTokens().access_token;
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      Http client(emu().Port());
      client.SetToken(token);
      for (int i = 0; i < 25; ++i) ok += client.Get("/v1/me").status == 200 ? 1 : 0;
    });
  }
  for (auto& t : threads) t.join();
  // 8 threads with 25 requests each make 200. The log must hold the same number, so no entry may
  // be lost when threads write at once.
  EXPECT_EQ(ok.load(), 200);
  EXPECT_EQ(emu().Requests().size(), 200u);
}

TEST_F(EmulatorLogAndFaults, StateSetUpBeforeStartIsKeptAndAnUnknownSeedFails) {
  Emulator early;
  WorldSetup s;
  s.saved_tracks = 7;
  ASSERT_TRUE(early.Apply(s).ok());
  ASSERT_TRUE(early.Start().ok());
  EXPECT_EQ(early.SavedTrackIds().size(), 7u);
  Options o;
  o.seed = "nonsense";
  Emulator wrong(o);
  // The constructor accepts the unknown seed; the error comes out of Start.
  EXPECT_FALSE(wrong.Start().ok());
}

TEST_F(EmulatorLogAndFaults, ConcurrentWritesAndReadsStayConsistent) {
  DeviceSetup d;
  d.is_active = true;
  WorldSetup s;
  s.devices = std::vector<DeviceSetup>{d};
  PlaybackSetup p;
  p.context_uri = "spotify:album:" + emu().catalogue().albums()[0].id;
  s.playback = p;
  ASSERT_TRUE(emu().Apply(s).ok());
  const std::string token = emu().IssueTokens().access_token;
  // One of each request first: the server library initialises some statics lazily, out of
  // ThreadSanitizer's sight, which it would otherwise report as a race.
  ASSERT_EQ(Put("me/library?uris=" + TrackUri(emu(), 0)).status, 200);
  ASSERT_EQ(Post("me/player/next").status, 204);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 6; ++t) {
    // t is captured by value because the loop changes it while the threads run. The captures by
    // reference stay valid, since the threads are joined before the test ends.
    threads.emplace_back([&, t] {
      Http client(emu().Port());
      client.SetToken(token);
      for (int i = 0; i < 20; ++i) {
        // t * 20 + i gives every thread its own range, 0 to 119 in total, so no two threads save
        // the same track.
        const std::string uri = TrackUri(emu(), static_cast<std::size_t>(t * 20 + i));
        if (client.Send("PUT", "/v1/me/library?uris=" + uri).status != 200) ++failures;
        if (client.Get("/v1/me/tracks?limit=50").status != 200) ++failures;
        if (client.Send("POST", "/v1/me/player/next").status != 204) ++failures;
        if (client.Get("/v1/me/player").status != 200) ++failures;
        (void)emu().Player();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  // Track 0 was already saved by the warm-up request and is saved again by the first thread. The
  // total is still 120, so saving twice adds no second entry.
  EXPECT_EQ(emu().SavedTrackIds().size(), 120u);
}

TEST_F(EmulatorLogAndFaults, ATakenPortFailsToStart) {
  Options o;
  o.port = emu().Port();
  Emulator second(o);
  EXPECT_FALSE(second.Start().ok());
}

}  // namespace
}  // namespace melko::emulator::testing
