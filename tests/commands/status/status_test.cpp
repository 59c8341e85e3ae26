// The status JSON through the cache: one request per five seconds, the exact layout and
// escaping, nothing playing, failures, and the hit path that never signs in.
#include "commands/status.hpp"

#include <cstdlib>

#include "cache/cache.hpp"
#include "commands/commands.hpp"
#include "spotify/records/player.hpp"
#include "status_fixture.hpp"

namespace melko::status_test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Starts at the real time of its construction and then stands still until a test assigns now, so a
// test can place a call on an exact millisecond.
class ManualClock final : public Clock {
 public:
  WallTime Now() const override { return now; }
  WallTime now = RealClock().Now();
};

// Runs one of the two cached commands.
struct CachedCommand {
  const char* name;
  const char* path;  // what its producer asks for
  // Called as (commands.*c.run)(ctx); the parentheses are needed because a call binds tighter than
  // the member pointer operator.
  melko::Status (commands::Commands::*run)(gctx::Context&);
};
const CachedCommand kCached[] = {
    {"status", "me/player", &commands::Commands::Status},
    {"nowplaying", "me/player/currently-playing", &commands::Commands::NowPlaying},
};

// Works like the end-to-end test but inside one process, calling the same Commands object twice.
TEST(StatusCache, TwoCallsWithinTheLifetimeMakeOneRequestAndPrintTheSameText) {
  for (const auto& c : kCached) {
    SCOPED_TRACE(c.name);
    EmulatedAccount account;
    ASSERT_TRUE(account.emu().Apply(Playing(true)).ok());
    auto& commands = account.commands();
    ASSERT_TRUE((commands.*c.run)(account.ctx()).ok());
    const std::string first = account.Out();
    // Two empty prints would also compare equal, so the first one has to contain something.
    ASSERT_FALSE(first.empty());
    // Playback changes, but the second call still prints what the first one stored.
    ASSERT_TRUE(account.emu().Apply(Playing(false)).ok());
    // Drops the first print, so that the comparison below sees the second one alone.
    account.ClearOut();
    ASSERT_TRUE((commands.*c.run)(account.ctx()).ok());
    EXPECT_EQ(account.Out(), first);
    EXPECT_EQ(Gets(account, c.path), 1);
  }
}

// The calls alternate on purpose. If the commands shared an entry, or storing one dropped the
// other, the third or fourth call would have to ask again and a count would reach 2.
TEST(StatusCache, TheTwoCommandsKeepSeparateEntries) {
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(Playing(true)).ok());
  auto& commands = account.commands();
  ASSERT_TRUE(commands.Status(account.ctx()).ok());
  ASSERT_TRUE(commands.NowPlaying(account.ctx()).ok());
  ASSERT_TRUE(commands.Status(account.ctx()).ok());
  ASSERT_TRUE(commands.NowPlaying(account.ctx()).ok());
  EXPECT_EQ(Gets(account, "me/player"), 1);
  EXPECT_EQ(Gets(account, "me/player/currently-playing"), 1);
  auto entries = cache::DecodeEntries(ReadText(CacheFile(account)));
  ASSERT_TRUE(entries.ok());
  ASSERT_EQ(entries->size(), 2u);
  const std::string out = account.Out();
  // The output was never cleared and holds all four prints in a row, so the state text must stand
  // at position 0 and the other one somewhere after it.
  EXPECT_EQ(out.find(entries->at("state").Value + "\n"), 0u);
  EXPECT_NE(out.find(entries->at("now_playing").Value + "\n"), std::string::npos);
}

// The limit is inclusive. The answer stored at 0 ms is still served at 5000 and is stale at 5001,
// where a second request stores a new one. That one lasts until 5001 + 5000 = 10001, so the third
// request comes at 10002.
TEST(StatusCache, AnswersAreServedForFiveSecondsIncludingTheLastInstant) {
  struct Step {
    milliseconds after_start;
    int requests_so_far;
  };
  const Step steps[] = {{milliseconds(0), 1},    {milliseconds(4999), 1},  {milliseconds(5000), 1},
                        {milliseconds(5001), 2}, {milliseconds(10001), 2}, {milliseconds(10002), 3}};
  for (const auto& c : kCached) {
    SCOPED_TRACE(c.name);
    EmulatedAccount account;
    ASSERT_TRUE(account.emu().Apply(Playing(true)).ok());
    auto clock = std::make_shared<ManualClock>();
    const WallTime start = clock->now;
    // A copy of the account's own settings with only the clock replaced, so the rest stays as the
    // account set it up.
    commands::Settings settings = account.commands().settings();
    settings.clock = clock;
    std::ostringstream out;
    // A second Commands object is needed to take the changed settings. Its fatal handler throws,
    // which turns a fatal exit into a test failure instead of ending the test program.
    commands::Commands commands(
        account.ctx(), out, [](int code, const std::string& m) { throw testing::FatalExit(code, m); }, settings);
    // The steps share one cache and must run in rising time order, since the request counts are
    // running totals.
    for (const auto& step : steps) {
      SCOPED_TRACE(step.after_start.count());
      clock->now = start.Plus(step.after_start);
      ASSERT_TRUE((commands.*c.run)(account.ctx()).ok());
      EXPECT_EQ(Gets(account, c.path), step.requests_so_far);
    }
  }
}

// The stored text is not JSON, yet it is printed unchanged with a newline added, so a hit does not
// parse or rebuild what it finds.
TEST(StatusCache, AHitNeitherSignsInNorAsksSpotify) {
  for (const auto& c : kCached) {
    SCOPED_TRACE(c.name);
    EmulatedAccount account;
    const std::string key = std::string(c.name) == "status" ? commands::kStateKey : commands::kNowPlayingKey;
    ASSERT_TRUE(cache::DefaultCache(account.home().TmpDir()).Put(key, "stored text", std::chrono::seconds(5)).ok());
    ASSERT_TRUE((account.commands().*c.run)(account.ctx()).ok());
    EXPECT_EQ(account.Out(), "stored text\n");
    // No token refresh, no GET me: the client was never built.
    EXPECT_TRUE(account.emu().Requests().empty()) << account.emu().Requests().front().path;
  }
}

// The fault answers one request only. The first call therefore fails with the API message, and the
// second reaches the emulated world. The count of 2 includes the failed request.
TEST(StatusCache, ProducerFailureIsReturnedPrintsNothingAndIsNotCached) {
  for (const auto& c : kCached) {
    SCOPED_TRACE(c.name);
    EmulatedAccount account;
    ASSERT_TRUE(account.emu().Apply(Playing(true)).ok());
    FailOnce(account, c.path, 404, "Player gone");
    auto failed = (account.commands().*c.run)(account.ctx());
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message(), "Player gone");
    EXPECT_EQ(account.Out(), "");
    EXPECT_FALSE(account.home().dir().Exists("tmp/melko.cache"));
    // The next call asks again and succeeds.
    ASSERT_TRUE((account.commands().*c.run)(account.ctx()).ok());
    EXPECT_NE(account.Out(), "");
    EXPECT_EQ(Gets(account, c.path), 2);
  }
}

// The whole output is compared byte for byte with a golden file plus one newline, so a change in
// indentation, member order or number format fails here.
TEST(StatusOutput, IsTheIndentedPlaybackStateInItsFixedLayout) {
  struct Case {
    const char* served;
    const char* golden;
  };
  const Case cases[] = {
      {"playback_state_track.json", "golden/status_track.json"},
      {"playback_state_sparse.json", "golden/status_sparse.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.served);
    EmulatedAccount account;
    ServeOnce(account, "me/player", Fixture(c.served));
    ASSERT_TRUE(account.commands().Status(account.ctx()).ok());
    EXPECT_EQ(account.Out(), Fixture(c.golden) + "\n");
  }
}

TEST(StatusOutput, EscapesMarkupCharactersAndEmptiesMarketLists) {
  nlohmann::json served = FixtureJson("playback_state_track.json");
  served["item"]["name"] = "Tom & Jerry <Live>\u2028";
  served["item"]["artists"][0]["name"] = "Simon & Garfunkel";
  served["item"]["available_markets"] = {"SE", "DE", "US"};
  served["item"]["album"]["available_markets"] = {"SE"};
  EmulatedAccount account;
  ServeOnce(account, "me/player", served.dump());
  ASSERT_TRUE(account.commands().Status(account.ctx()).ok());
  const std::string out = account.Out();
  EXPECT_NE(out.find(R"("name": "Tom \u0026 Jerry \u003cLive\u003e\u2028",)"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("name": "Simon \u0026 Garfunkel",)"), std::string::npos) << out;
  // The search covers the entire output, so an unescaped character in any other member fails too.
  for (const char raw : {'&', '<', '>'}) EXPECT_EQ(out.find(raw), std::string::npos) << raw;
  EXPECT_EQ(out.find("\u2028"), std::string::npos);
  // The text parses back to what was served, markets aside.
  const auto parsed = nlohmann::ordered_json::parse(out);
  EXPECT_EQ(parsed["item"]["name"], served["item"]["name"]);
  // Three markets and one market were served; both lists must come out as empty arrays. A missing
  // member would read as null here and fail.
  EXPECT_EQ(parsed["item"]["available_markets"], nlohmann::ordered_json::array());
  EXPECT_EQ(parsed["item"]["album"]["available_markets"], nlohmann::ordered_json::array());
}

TEST(StatusOutput, MembersComeInTheirFixedOrderForEveryShape) {
  const std::vector<std::string> top = {"timestamp", "context", "progress_ms",   "is_playing",
                                        "item",      "device",  "shuffle_state", "repeat_state"};
  const char* const served[] = {"playback_state_track.json", "playback_state_episode.json", "playback_state_ad.json",
                                "playback_state_local_file.json"};
  for (const char* fixture : served) {
    SCOPED_TRACE(fixture);
    EmulatedAccount account;
    ServeOnce(account, "me/player", Fixture(fixture));
    ASSERT_TRUE(account.commands().Status(account.ctx()).ok());
    // ordered_json keeps members in the order of the text; the plain json type would sort them and
    // make the comparison with the fixed order meaningless.
    const auto parsed = nlohmann::ordered_json::parse(account.Out());
    std::vector<std::string> keys;
    for (const auto& [key, value] : parsed.items()) keys.push_back(key);
    EXPECT_EQ(keys, top);
    EXPECT_TRUE(parsed["context"].is_object());
    EXPECT_TRUE(parsed["device"].is_object());
    // An item may be null, but one that is present must carry an empty market list, whatever its
    // kind.
    EXPECT_TRUE(parsed["item"].is_null() || parsed["item"]["available_markets"] == nlohmann::json::array());
  }
}

// The 204 is treated as a default PlaybackState and not as a failure, so a complete JSON object is
// printed. The second call makes no request, which shows that this empty form is stored like any
// other answer.
TEST(StatusOutput, NothingLoadedPrintsTheEmptyFormAndCachesIt) {
  EmulatedAccount account;  // no device: GET me/player answers 204
  auto& commands = account.commands();
  ASSERT_TRUE(commands.Status(account.ctx()).ok());
  const std::string empty_form = *WriteJson(spotify::EncodeStatus(spotify::PlaybackState{}), JsonLayout::Indented);
  EXPECT_EQ(account.Out(), empty_form + "\n");
  const auto parsed = nlohmann::json::parse(account.Out());
  EXPECT_TRUE(parsed["item"].is_null());
  EXPECT_EQ(parsed["is_playing"], false);
  EXPECT_EQ(parsed["device"]["id"], "");
  ASSERT_TRUE(commands.Status(account.ctx()).ok());
  EXPECT_EQ(Gets(account, "me/player"), 1);
}

// Sets or unsets TMPDIR for one scope.
class TmpdirGuard {
 public:
  explicit TmpdirGuard(const std::optional<std::string>& value) {
    // Copied into a string before Set runs: the pointer from getenv may stop being valid once the
    // variable changes, and reading it afterwards would save the new value.
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    Set(value);
  }
  // Restores the difference between unset and empty, so later tests in this process see the
  // environment as it was.
  ~TmpdirGuard() { Set(old_); }

 private:
  static void Set(const std::optional<std::string>& value) {
    if (value) {
      // The last argument makes setenv overwrite an existing value.
      setenv("TMPDIR", value->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  // No value means that TMPDIR was unset; an empty string means it was set to nothing.
  std::optional<std::string> old_;
};

// An empty TMPDIR counts as unset. Taken literally, it would put the file at /melko.cache.
TEST(StatusCacheFile, LivesInTmpdirOrElseInTmp) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "/tmp/melko.cache"},
      {"", "/tmp/melko.cache"},
      {"/var/tmp/ada", "/var/tmp/ada/melko.cache"},
  };
  for (const auto& [tmpdir, want] : cases) {
    SCOPED_TRACE(tmpdir.value_or("(unset)"));
    // Needs a name to live to the end of the loop body; an unnamed temporary would restore TMPDIR
    // before the next line reads it.
    const TmpdirGuard guard(tmpdir);
    EXPECT_EQ(cache::DefaultCache(commands::DefaultSettings().tmp_dir).Root, want);
  }
}

}  // namespace
}  // namespace melko::status_test
