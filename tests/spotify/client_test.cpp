// The Web API client against the emulator: errors, encoding, timeouts, small pages.
#include "spotify/client.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <thread>

#include "emulator/emulator.hpp"
#include "spotify/api_error.hpp"
#include "spotify/catalog.hpp"
#include "spotify/player.hpp"
#include "spotify/recommendations.hpp"
#include "spotify/search.hpp"
#include "spotify/transfer_loop.hpp"
#include "spotify/transport.hpp"

namespace melko::spotify {
namespace {

// Hands out the same token on every call and never renews it, so the tests see only the client's
// own requests.
class FixedToken final : public TokenSource {
 public:
  explicit FixedToken(std::string token) : token_(std::move(token)) {}
  Result<std::string> AccessToken(const gctx::Context&) override { return token_; }

 private:
  std::string token_;
};

// Runs one emulator per test and a client pointed at it. Tests plant faults in the emulator, call
// the API through the client, and then read the emulator's log to see what was really sent.
class SpotifyClient : public ::testing::Test {
 protected:
  explicit SpotifyClient(emulator::Profile profile = emulator::Profile::Personal,
                         TransportLimits limits = TransportLimits{})
      : emu_(Options(profile)), ctx_(gctx::NewContext()) {
    // The client is made in the body because it needs the address and a token of an emulator that
    // is already running. A constructor cannot use ASSERT, which returns from the function, hence
    // EXPECT.
    EXPECT_TRUE(emu_.Start().ok());
    client_ = std::make_unique<Client>(emu_.ApiUrl(), std::make_shared<FixedToken>(emu_.IssueTokens().access_token),
                                       std::make_shared<Transport>(limits));
  }
  ~SpotifyClient() override {
    // Idle connections are kept outside the client, so destroying it would not close them. They go
    // before the emulator stops, so the next test does not start with connections to a server that
    // is gone.
    CloseIdleConnections();
    emu_.Stop();
  }

  // Static, because it is called in the initialiser list, before any member exists.
  static emulator::Options Options(emulator::Profile profile) {
    emulator::Options o;
    o.profile = profile;
    o.seed = "demo";
    return o;
  }

  // Matches the whole path, not a prefix. The query is not part of it, so requests for different
  // pages of one search are all found.
  std::vector<emulator::LoggedRequest> Requests(const std::string& path) const {
    std::vector<emulator::LoggedRequest> out;
    for (auto& r : emu_.Requests()) {
      if (r.path == path) out.push_back(r);
    }
    return out;
  }

  emulator::Emulator emu_;
  gctx::Context ctx_;
  // Declared last and therefore destroyed first, while the emulator object it talks to still
  // exists.
  std::unique_ptr<Client> client_;
};

TEST(SpotifyApiError, FollowsTheServiceErrorObjectOrSaysWhyNot) {
  struct Case {
    int status;
    std::string body;
    std::map<std::string, std::string> headers;
    std::string text;
    // Empty when the answer gave no usable wait, which differs from 0, a wait that is already
    // over.
    std::optional<int> retry_after;
  };
  // The dates give 07:01:30 less 07:01:00, so 30 s; a date already past gives 0, not a negative
  // wait; the 32nd of December is no date, so no number is given. 4294967296 is 2 to the 32nd and
  // would wrap to 0 in 32 bits, and the twenty-digit value does not fit 64 bits either: both must
  // end at 86400.
  const Case cases[] = {
      {404,
       R"({"error":{"status":404,"message":"Player command failed: No active device found","reason":"NO_ACTIVE_DEVICE"}})",
       {},
       "Player command failed: No active device found",
       std::nullopt},
      {403,
       R"({"error":{"status":403,"message":"User not registered in the Developer Dashboard"}})",
       {},
       "User not registered in the Developer Dashboard",
       std::nullopt},
      {403,
       R"({"error":{"status":403,"message":"Player command failed: Premium required","reason":"PREMIUM_REQUIRED"}})",
       {},
       "Player command failed: Premium required",
       std::nullopt},
      {502,
       "<html>Bad gateway</html>",
       {},
       "spotify: couldn't decode error: (502) [<html>Bad gateway</html>]",
       std::nullopt},
      {404, "", {}, "spotify: HTTP 404: Not Found (body empty)", std::nullopt},
      {429,
       R"({"error":{"status":429,"message":"API rate limit exceeded"}})",
       {{"retry-after", "7"}},
       "API rate limit exceeded (too many requests; try again in 7 s)",
       7},
      {429,
       R"({"error":{"status":429,"message":"Too many requests","reason":"QUOTA_EXCEEDED"}})",
       {{"retry-after", "3600"}},
       "Too many requests (this application's request quota is used up; try again in 3600 s)",
       3600},
      // A wait longer than a day is said as a day, never as an overflowed number.
      {429,
       R"({"error":{"status":429,"message":"API rate limit exceeded"}})",
       {{"retry-after", "99999999999999999999"}},
       "API rate limit exceeded (too many requests; try again in 86400 s)",
       86400},
      {429,
       R"({"error":{"status":429,"message":"API rate limit exceeded"}})",
       {{"retry-after", "4294967296"}},
       "API rate limit exceeded (too many requests; try again in 86400 s)",
       86400},
      // Retry-After may also be an HTTP date, counted from the answer's own Date.
      {429,
       R"({"error":{"status":429,"message":"API rate limit exceeded"}})",
       {{"retry-after", "Mon, 21 Dec 2026 07:01:30 GMT"}, {"date", "Mon, 21 Dec 2026 07:01:00 GMT"}},
       "API rate limit exceeded (too many requests; try again in 30 s)",
       30},
      {429,
       R"({"error":{"status":429,"message":"API rate limit exceeded"}})",
       {{"retry-after", "Sun, 20 Dec 2026 23:59:59 GMT"}, {"date", "Mon, 21 Dec 2026 00:00:01 GMT"}},
       "API rate limit exceeded (too many requests; try again in 0 s)",
       0},
      {429,
       R"({"error":{"status":429,"message":"API rate limit exceeded"}})",
       {{"retry-after", "Mon, 32 Dec 2026 07:01:30 GMT"}, {"date", "Mon, 21 Dec 2026 07:01:00 GMT"}},
       "API rate limit exceeded (too many requests; try again later)",
       std::nullopt},
      // What the service says is shown to the user, never obeyed by the terminal.
      {400,
       R"({"error":{"status":400,"message":"bad \u001b]0;owned\u0007\u001b[2J\u009b31m"}})",
       {},
       "bad \\x1b]0;owned\\x07\\x1b[2J\\u009b31m",
       std::nullopt},
      {500,
       "<html>\n\x1b[31merror\r\n</html>",
       {},
       "spotify: couldn't decode error: (500) [<html>\\n\\x1b[31merror\\r\\n</html>]",
       std::nullopt},
  };
  for (const auto& c : cases) {
    // The answer is put together by hand from status, headers and body, so no emulator is needed.
    // The header names are given in lower case.
    const Error e = DecodeApiError({c.status, c.headers, c.body});
    EXPECT_EQ(e.message(), c.text);
    EXPECT_EQ(e.http_status(), c.status);
    EXPECT_EQ(e.retry_after(), c.retry_after);
  }
  // The reason is kept apart from the message, so callers can tell errors apart without searching
  // text meant for the user.
  EXPECT_EQ(DecodeApiError({404, {}, R"({"error":{"status":404,"message":"x","reason":"NO_ACTIVE_DEVICE"}})"}).reason(),
            "NO_ACTIVE_DEVICE");
}

TEST(SpotifyApiError, QuotesAtMostAFewHundredBytesOfAnAnswer) {
  // 100 MiB of filler with 6 bytes of opening and 7 of closing tag make the 104857613 bytes that
  // the shortened text has to name.
  const std::string page = "<html>" + std::string(100 << 20, 'x') + "</html>";
  const std::string text = DecodeApiError({502, {}, page}).message();
  EXPECT_LT(text.size(), 400u);
  EXPECT_EQ(text.rfind("spotify: couldn't decode error: (502) [<html>xxx", 0), 0u) << text.substr(0, 80);
  EXPECT_NE(text.find("… (104857613 bytes)]"), std::string::npos) << text.substr(text.size() - 40);

  // A well-formed error object is no exception: its message is cut as well when it is too long.
  const std::string message = R"({"error":{"status":500,"message":")" + std::string(5000, 'm') + R"("}})";
  EXPECT_LT(DecodeApiError({500, {}, message}).message().size(), 400u);

  // A cut never splits a character.
  const std::string accents = QuoteBody(std::string(299, 'a') + "éééé");
  EXPECT_EQ(accents.substr(0, 300), std::string(299, 'a') + "…"[0]);
  EXPECT_EQ(QuoteBody("short"), "short");
}

// `size` bytes of blanks, gzip-compressed: about a thousandth of the size.
std::string GzipBomb(std::size_t size) {
  z_stream z{};
  // The 16 added to the window size of 15 makes zlib write a gzip header and trailer instead of
  // its own, which the Content-Encoding header of the answer calls for.
  EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
  const std::string chunk(1 << 20, ' ');
  std::string out;
  char buffer[1 << 16];
  // One 1 MiB chunk is fed again and again, so the full size is never held in memory. A size that
  // is not a multiple of it is rounded up to whole chunks.
  for (std::size_t done = 0; done < size; done += chunk.size()) {
    // zlib declares its input pointer without const but only reads from it, so the cast does not
    // lead to a write into the string.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
    z.avail_in = static_cast<uInt>(chunk.size());
    // Z_FINISH may come only with the last input, since it ends the stream. For 256 MiB that is
    // the 256th chunk, where 255 MiB done and 1 MiB more reach the size.
    const int flush = done + chunk.size() >= size ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

TEST_F(SpotifyClient, AGzipBombIsStoppedAtTheDecodedSizeLimit) {
  emulator::Fault bomb;
  bomb.status = 200;
  // Sixteen times the limit of 16 MiB once unpacked.
  bomb.body = GzipBomb(std::size_t{256} << 20);
  bomb.headers = {{"Content-Encoding", "gzip"}, {"Content-Type", "application/octet-stream"}};
  // Had the compressed body itself been over the limit, the test would not show that decoded bytes
  // are what is counted.
  ASSERT_LT(bomb.body->size(), std::size_t{1} << 20) << "the answer on the wire is small";
  emu_.AddFault("GET", "/v1/me/player/devices", bomb);
  const auto start = std::chrono::steady_clock::now();
  auto devices = PlayerDevices(*client_, ctx_);
  ASSERT_FALSE(devices.ok());
  EXPECT_NE(devices.error().message().find("the answer is larger than 16 MiB"), std::string::npos)
      << devices.error().message();
  // The time limit tells stopping at the limit from unpacking everything and complaining
  // afterwards.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "stopped early, not unpacked whole";
  CloseIdleConnections();
  EXPECT_TRUE(PlayerDevices(*client_, ctx_).ok()) << "the next request works";
}

// A 1 MiB header line, and many long ones: the failure says the headers were too large (curl
// says "Out of memory" for the first), and the next request works.
TEST_F(SpotifyClient, OversizedAnswerHeadersAreNamedAsSuch) {
  // The first case is a single line of 1 MiB. In the second no line is longer than about 90000
  // bytes, and only the sum of some 270000 is too much.
  for (const auto& headers :
       std::vector<std::map<std::string, std::string>>{{{"X-Padding", std::string(std::size_t{1} << 20, 'a')}},
                                                       {{"X-Pad-1", std::string(90000, 'b')},
                                                        {"X-Pad-2", std::string(90000, 'c')},
                                                        {"X-Pad-3", std::string(90000, 'd')}}}) {
    emulator::Fault big;
    // Status and body are in order, so the headers are the only thing that can make the request
    // fail.
    big.status = 200;
    big.body = "[]";
    big.headers = headers;
    emu_.AddFault("GET", "/v1/me/player/devices", big);
    auto devices = PlayerDevices(*client_, ctx_);
    ASSERT_FALSE(devices.ok());
    EXPECT_NE(devices.error().message().find("the answer's headers are too large"), std::string::npos)
        << devices.error().message();
    EXPECT_EQ(devices.error().message().find("Out of memory"), std::string::npos) << devices.error().message();
    // Starts the next request on a new connection, so it cannot be affected by what is left of the
    // broken answer.
    CloseIdleConnections();
    EXPECT_TRUE(PlayerDevices(*client_, ctx_).ok()) << "the next request works";
  }
}

TEST_F(SpotifyClient, ThreadsShareTheirConnections) {
  // The limit belongs to the whole process, not to this client, so it has to be put back at the
  // end. The checks in between use EXPECT because an ASSERT would return before that happens.
  TransferLoop::LimitHostConnections(2);  // as the interface asks
  const int before = emu_.ConnectionsOpened();
  std::vector<std::thread> threads;
  // Atomic because eight threads may add to it at once. It is read only after all of them have
  // been joined.
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        if (!PlayerDevices(*client_, ctx_).ok()) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_LE(emu_.ConnectionsOpened() - before, 2) << "eight threads, at most two connections";
  // Eight threads with ten requests each: none was dropped or sent twice to keep within two
  // connections.
  EXPECT_EQ(Requests("/v1/me/player/devices").size(), 80u);
  TransferLoop::LimitHostConnections(TransferLoop::kDefaultHostConnections);
}

TEST_F(SpotifyClient, OneShotCommandsSendTheirRequestsSideBySide) {
  // Over HTTP/1.1 each request in flight needs a connection of its own: eight slow answers
  // asked for at once go out at once, not two at a time.
  emu_.AddFault("GET", "/v1/me/player/devices", emulator::Fault::Slow(std::chrono::milliseconds(500)), 8);
  const int before = emu_.ConnectionsOpened();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) threads.emplace_back([&] { EXPECT_TRUE(PlayerDevices(*client_, ctx_).ok()); });
  for (auto& t : threads) t.join();
  EXPECT_GT(emu_.ConnectionsOpened() - before, 2);
}

TEST_F(SpotifyClient, CancellingARequestEndsItAtOnce) {
  emu_.AddFault("GET", "/v1/me/player/devices", emulator::Fault::Slow(std::chrono::milliseconds(3000)));
  std::stop_source stop;
  auto ctx = gctx::NewContext(stop.get_token());
  std::thread canceller([&] {
    // Gives the request time to go out, so that what gets cancelled is a transfer under way and
    // not one that has yet to start.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop.request_stop();
  });
  const auto start = std::chrono::steady_clock::now();
  auto devices = PlayerDevices(*client_, ctx);
  // Joined before the first ASSERT: returning from the test with the thread still joinable would
  // end the program.
  canceller.join();
  ASSERT_FALSE(devices.ok());
  EXPECT_NE(devices.error().message().find("cancelled"), std::string::npos) << devices.error().message();
  // Well above the 100 ms before the cancel and well below the 3 s the answer would take, so it
  // can only pass when the wait was cut short.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

TEST_F(SpotifyClient, IdsAreEncodedSoTheyCannotReachAnotherEndpoint) {
  // Sent as they stand, "../me" could climb to another path, "x?market=SE" would add a parameter
  // and "a/b" another segment. "%2e%2e" shows that the percent sign is encoded too, or it would be
  // read as two dots.
  for (const std::string id : {"../me", "x?market=SE", "a/b", "%2e%2e"}) {
    EXPECT_FALSE(GetAlbum(*client_, ctx_, id).ok()) << id;
  }
  // The failed calls alone prove little, as another endpoint could fail too. The log shows where
  // the requests really arrived.
  for (const auto& r : emu_.Requests()) {
    EXPECT_EQ(r.path.rfind("/v1/albums/", 0), 0u) << r.path;
    EXPECT_EQ(r.Param("market"), "") << r.path;
  }
}

TEST_F(SpotifyClient, RateLimitsAreNotRetriedAndKeepRetryAfter) {
  emu_.AddFault("GET", "/v1/me/player/devices", emulator::Fault::RateLimited(7));
  auto devices = PlayerDevices(*client_, ctx_);
  ASSERT_FALSE(devices.ok());
  EXPECT_EQ(devices.error().retry_after(), 7);
  EXPECT_NE(devices.error().message().find("try again in 7 s"), std::string::npos);
  // A single request means that the client leaves the waiting to its caller, which gets the
  // seconds in the error.
  EXPECT_EQ(Requests("/v1/me/player/devices").size(), 1u);
}

TEST_F(SpotifyClient, OddAnswersAreClearErrors) {
  // The status is 200, so the failure has to come from reading the body and not from the status.
  emu_.AddFault("GET", "/v1/me/player/devices", emulator::Fault::Malformed(200));
  auto malformed = PlayerDevices(*client_, ctx_);
  ASSERT_FALSE(malformed.ok());
  EXPECT_NE(malformed.error().message().find("not valid JSON"), std::string::npos) << malformed.error().message();

  // (On a reused connection curl sends the request again on a new one; on a new one the drop shows.)
  CloseIdleConnections();
  emu_.AddFault("GET", "/v1/me/player/devices", emulator::Fault::Dropped());
  EXPECT_FALSE(PlayerDevices(*client_, ctx_).ok());
  emu_.AddFault("GET", "/v1/me/player/devices", emulator::Fault::ServerError(503));
  auto server = PlayerDevices(*client_, ctx_);
  ASSERT_FALSE(server.ok());
  EXPECT_EQ(server.error().http_status(), 503);
  EXPECT_TRUE(PlayerDevices(*client_, ctx_).ok()) << "faults are used up";
}

// The same client with limits short enough for a test. The second value, 300 ms, is the one that
// the error reports as the request timeout.
class SpotifyClientShortTimeout : public SpotifyClient {
 protected:
  SpotifyClientShortTimeout()
      : SpotifyClient(emulator::Profile::Personal,
                      TransportLimits{std::chrono::milliseconds(1000), std::chrono::milliseconds(300)}) {}
};

TEST_F(SpotifyClientShortTimeout, ASlowAnswerEndsWithAnErrorNamingTheTimeout) {
  // Two seconds is longer than both limits, so the answer cannot arrive in time.
  emu_.AddFault("GET", "/v1/me/player/devices", emulator::Fault::Slow(std::chrono::milliseconds(2000)));
  auto devices = PlayerDevices(*client_, ctx_);
  ASSERT_FALSE(devices.ok());
  EXPECT_NE(devices.error().message().find("no answer within 0.3 s (request timeout)"), std::string::npos)
      << devices.error().message();
}

TEST_F(SpotifyClient, RecommendationSeedsAreCheckedBeforeAnyRequest) {
  EXPECT_EQ(GetRecommendations(*client_, ctx_, {}, 10).error().message(), "spotify: at least one seed is required");
  // Three of each kind: neither list is over five on its own, but together they make six.
  EXPECT_EQ(GetRecommendations(*client_, ctx_, {{"a", "b", "c"}, {"d", "e", "f"}}, 10).error().message(),
            "spotify: exceeded maximum of 5 seeds");
  EXPECT_TRUE(Requests("/v1/recommendations").empty());
  // A seed the emulator knows, so the refusal is due to the application's profile and not to a bad
  // id.
  const auto& track = emu_.catalogue().tracks()[0];
  auto refused = GetRecommendations(*client_, ctx_, {{track.id}, {}}, 10);
  ASSERT_FALSE(refused.ok()) << "today's applications have no recommendations";
  EXPECT_NE(refused.error().message().find("no access to recommendations"), std::string::npos);
}

TEST_F(SpotifyClient, SearchAsksForFiftyAndFallsBackToPagesTheServiceAccepts) {
  auto first = Search(*client_, ctx_, "a", "album,artist,playlist,track", 50, 0);
  ASSERT_TRUE(first.ok()) << first.error().message();
  auto requests = Requests("/v1/search");
  ASSERT_EQ(requests.size(), 6u) << "one refused request of 50, then five of 10";
  EXPECT_EQ(requests[0].Param("limit"), "50");
  EXPECT_EQ(requests[0].status, 400);
  // A set, because only the offsets matter here, not the order in which the five pages were asked
  // for.
  std::set<std::string> offsets;
  for (std::size_t i = 1; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].Param("limit"), "10");
    offsets.insert(requests[i].Param("offset"));
  }
  EXPECT_EQ(offsets, (std::set<std::string>{"0", "10", "20", "30", "40"}));
  ASSERT_TRUE(first->tracks.has_value());
  // The caller sees one page with the limit it asked for; that it was put together from pages of
  // ten does not show.
  EXPECT_EQ(first->tracks->limit, 50);
  EXPECT_EQ(first->tracks->offset, 0);
  EXPECT_EQ(first->tracks->items.size(), std::min<std::size_t>(50, first->tracks->total));

  // The page from offset 50 starts where the first left off, and the cap is remembered.
  emu_.ClearRequests();
  auto second = Search(*client_, ctx_, "a", "album,artist,playlist,track", 50, 50);
  ASSERT_TRUE(second.ok());
  // Five and not six: the refused request for 50 is not made a second time.
  EXPECT_EQ(Requests("/v1/search").size(), 5u);
  // The first results can be compared only when there are more than 50 matches and the second page
  // has something in it.
  if (first->tracks->total > 50 && !second->tracks->items.empty()) {
    EXPECT_NE(second->tracks->items[0].id, first->tracks->items[0].id);
  }
}

TEST_F(SpotifyClient, ArtistAlbumsAreFetchedInAcceptedPagesToo) {
  const auto& artist = emu_.catalogue().artists()[0];
  auto page = ArtistAlbumsPage(*client_, ctx_, artist.id, "album,single,album,single,appears_on", "US", 50, 0);
  ASSERT_TRUE(page.ok()) << page.error().message();
  EXPECT_EQ(page->limit, 50);
  // An artist with fewer than 50 albums gives a shorter page, so the expected size follows the
  // catalogue.
  EXPECT_EQ(page->items.size(), std::min<std::size_t>(50, artist.album_ids.size()));
  // A single request would mean that the service had taken the page of 50 whole.
  EXPECT_GE(Requests("/v1/artists/" + artist.id + "/albums").size(), 2u);
}

// The profile whose pages of 50 are accepted and which may use recommendations, as a contrast to
// the default one.
class SpotifyClientBusiness : public SpotifyClient {
 protected:
  SpotifyClientBusiness() : SpotifyClient(emulator::Profile::Business) {}
};

TEST_F(SpotifyClientBusiness, OlderApplicationsGetWholePagesAndRecommendations) {
  auto result = Search(*client_, ctx_, "a", "album,artist,playlist,track", 50, 0);
  ASSERT_TRUE(result.ok());
  // The request for 50 was accepted at once, so no smaller pages followed it.
  EXPECT_EQ(Requests("/v1/search").size(), 1u);
  const auto& track = emu_.catalogue().tracks()[0];
  auto recs = GetRecommendations(*client_, ctx_, {{track.id}, {}}, 20);
  ASSERT_TRUE(recs.ok()) << recs.error().message();
  EXPECT_EQ(recs->tracks.size(), 20u);
}

TEST_F(SpotifyClient, ABurstFromOneThreadUsesOneConnection) {
  const int before = emu_.ConnectionsOpened();
  // Each request ends before the next begins, so the connection is idle again and can be taken up
  // each time.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(PlayerDevices(*client_, ctx_).ok());
  EXPECT_EQ(emu_.ConnectionsOpened() - before, 1);
}

}  // namespace
}  // namespace melko::spotify
