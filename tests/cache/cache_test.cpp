// The cache's expiry rule, its file (format, mode, what counts as empty) and its trace lines.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <regex>

#include "cache/cache_fixture.hpp"

namespace melko::cache::test {
namespace {

using std::chrono::hours;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// Drives the cache with a clock moved by hand and a folder for each test, then checks the value
// returned, the number of producer calls and the file left behind. MakeCache builds a new Cache on
// the same path at each call, so what one call stores reaches the next through the file. The
// aliases of CacheTest share one fixture and just give each group of tests its own suite name.
// Rows of a table run inside one test, so each row has to reset the clock, file or log lines it
// depends on.
constexpr seconds kLifetime{5};

using CacheExpiry = CacheTest;

// The bound is inclusive. Stored at 06:00:00.123456789 for 5 seconds, the entry is still served at
// 06:00:05.123456789 and is produced anew one nanosecond later.
TEST_F(CacheExpiry, EntryIsServedUpToAndIncludingItsExpiry) {
  struct Case {
    const char* name;
    nanoseconds later;
    bool served;
  };
  const Case cases[] = {
      {"right after storing", nanoseconds(0), true},
      {"one nanosecond before expiry", kLifetime - nanoseconds(1), true},
      {"exactly at expiry", kLifetime, true},
      {"one nanosecond after expiry", kLifetime + nanoseconds(1), false},
      {"an hour later", hours(1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Back to the start before storing, since the row before has moved the clock and the expiry is
    // counted from here.
    clock_->now = StartTime();
    ASSERT_TRUE(MakeCache().Put("state", "stored", kLifetime).ok());
    clock_->now = StartTime().Plus(c.later);
    CountingProducer fresh{"produced"};
    auto got = MakeCache().GetOrDo("state", fresh.get(), kLifetime);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(*got, c.served ? "stored" : "produced");
    // The call count is checked beside the value: a hit must not run the producer and throw its
    // answer away.
    EXPECT_EQ(fresh.calls, c.served ? 0 : 1);
  }
}

// An entry can't rightly expire more than one lifetime from now, so a larger distance means the
// clock went back. One nanosecond back leaves 5 s + 1 ns to go, which is already too much. Without
// this rule, a step of two hours would keep the old value in use for two hours and five seconds.
TEST_F(CacheExpiry, EntryExpiringFurtherAheadThanItsLifetimeCountsAsExpired) {
  struct Case {
    const char* name;
    nanoseconds stepped_back;  // how far the clock went back after the entry was stored
    bool served;
  };
  const Case cases[] = {
      {"clock unchanged", nanoseconds(0), true},
      {"back by one nanosecond", nanoseconds(1), false},
      {"back by two hours", hours(2), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clock_->now = StartTime();
    ASSERT_TRUE(MakeCache().Put("state", "stored", kLifetime).ok());
    clock_->now = StartTime().Plus(-c.stepped_back);
    CountingProducer fresh{"produced"};
    auto got = MakeCache().GetOrDo("state", fresh.get(), kLifetime);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(*got, c.served ? "stored" : "produced");
    EXPECT_EQ(fresh.calls, c.served ? 0 : 1);
  }
  // The entry produced after the step back expires one lifetime from the new time.
  const Entries want{{"state", {StartTime().Plus(-hours(2)).Plus(kLifetime), "produced"}}};
  // The last row left the clock at 04:00:00.123456789, so the expected expiry is
  // 04:00:05.123456789.
  EXPECT_EQ(FileEntries(), want);
}

// The new expiry counts from the time of the refresh, not from the old expiry: 6 s passed plus a 5
// s lifetime gives 11 s after the start, not 10.
TEST_F(CacheExpiry, ExpiredEntryIsReplacedWithANewExpiry) {
  ASSERT_TRUE(MakeCache().Put("state", "old", kLifetime).ok());
  Advance(seconds(6));
  CountingProducer fresh{"new"};
  ASSERT_TRUE(MakeCache().GetOrDo("state", fresh.get(), kLifetime).ok());
  const Entries want{{"state", {StartTime().Plus(seconds(11)), "new"}}};
  EXPECT_EQ(FileEntries(), want);
}

using CacheFile = CacheTest;

TEST_F(CacheFile, UnusableContentCountsAsEmptyAndIsReplacedByAWellFormedFile) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // nullopt: no file
    // Tells content that can't be read from content that reads well but holds nothing to serve. A
    // missing file counts as a failed read; null, an entry without expiry and an expired entry
    // don't.
    bool read_fails;                     // a "cache failed read" line is traced
  };
  // Cut in half below to stand for a write that stopped midway.
  const std::string valid = R"({"state":{"e":"2026-12-20T07:00:00Z","v":"from the file"}})";
  const Case cases[] = {
      {"no file", std::nullopt, true},
      {"empty file", "", true},
      {"a list", "[]", true},
      {"null", "null", false},
      {"a text", R"("state")", true},
      {"a number", "42", true},
      {"not JSON", "{", true},
      {"half written", valid.substr(0, valid.size() / 2), true},
      {"entry not an object", R"({"state":5})", true},
      {"expiry not a text", R"({"state":{"e":7,"v":"x"}})", true},
      {"expiry not a time", R"({"state":{"e":"soon","v":"x"}})", true},
      {"value not a text", R"({"state":{"e":"2026-12-20T07:00:00Z","v":["x"]}})", true},
      {"entry without expiry", R"({"state":{"v":"x"}})", false},
      {"expired entry", R"({"state":{"e":"2026-12-20T05:59:59Z","v":"x"}})", false},
  };
  // The read failures are traced at this level only, so the check on the log lines needs it.
  // TearDown sets the global level back to Debug.
  gctx::SetGlobalLevel(gctx::Level::Trace);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what the row before produced, which would otherwise be a fresh hit. The result is
    // ignored because the first row has no file to remove.
    unlink(Root().c_str());
    if (c.content) dir_.Write("melko.cache", *c.content);
    ClearLines();
    CountingProducer fresh{"produced"};
    auto got = MakeCache().GetOrDo("state", fresh.get(), kLifetime);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(*got, "produced");
    EXPECT_EQ(fresh.calls, 1);
    const Entries want{{"state", {StartTime().Plus(kLifetime), "produced"}}};
    EXPECT_EQ(FileEntries(), want);
    // Compares both ways: the line must be there when the read fails and must be absent when it
    // doesn't.
    EXPECT_EQ(Lines().find("cache failed read") != std::string::npos, c.read_fails) << Lines();
  }
}

// Put has to merge with what the file holds, not write its own key alone. Entries of other keys
// stay even when they have expired, since storing one key doesn't clear out the rest.
TEST_F(CacheFile, PutKeepsEveryOtherKey) {
  struct Case {
    const char* name;
    Entries before;
  };
  const CacheEntry playing{StartTime().Plus(seconds(3)), "\u25B6 Song - Artist"};
  // 6400 seconds before StartTime, so it is well past its expiry.
  const CacheEntry expired{WallTime{1797740000, 0}, "long gone"};
  const Case cases[] = {
      {"a fresh now_playing entry", {{"now_playing", playing}}},
      {"an expired entry of another key", {{"old", expired}}},
      {"the key itself and another", {{"now_playing", playing}, {"state", expired}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written straight to the file, so that the starting state doesn't depend on Put, the method
    // under test.
    dir_.Write("melko.cache", *EncodeEntries(c.before));
    ASSERT_TRUE(MakeCache().Put("state", "{}", kLifetime).ok());
    Entries want = c.before;
    // Adds the key or overwrites it, which covers both the rows without "state" and the one that
    // already has it.
    want["state"] = {StartTime().Plus(kLifetime), "{}"};
    EXPECT_EQ(FileEntries(), want);
  }
}

// Sets TZ for one test and puts the old value back.
class ZoneGuard {
 public:
  // The old value is copied at once, because setenv may change the memory that getenv points to.
  // tzset then makes the C library take up the new zone.
  explicit ZoneGuard(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  // Runs at the end of the scope, also when a failed ASSERT leaves the test early, so the zone
  // doesn't leak into later tests.
  ~ZoneGuard() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Empty when TZ was not set at all; the destructor then unsets it instead of setting it to an
  // empty text.
  std::optional<std::string> old_;
};

// POSIX zone offsets count westwards, so "<+0130>-1:30" lies east of UTC and 06:00:05 is written
// as 07:30:05+01:30. Fractions lose their trailing zeros: 250000000 ns becomes .25, 0 leaves no
// fraction, and 1 needs all nine digits.
TEST_F(CacheFile, IsCompactJsonWithLocalTimesAndEscapedText) {
  struct Case {
    const char* tz;
    std::int32_t nanos;
    const char* want;
  };
  const Case cases[] = {
      {"UTC0", 250000000,
       R"({"now_playing":{"e":"2026-12-20T06:00:05.25Z","v":"a \u0026 b"},)"
       R"("state":{"e":"2026-12-20T06:00:05.25Z","v":"\u003cx\u003e\n"}})"},
      {"<+0130>-1:30", 0,
       R"({"now_playing":{"e":"2026-12-20T07:30:05+01:30","v":"a \u0026 b"},)"
       R"("state":{"e":"2026-12-20T07:30:05+01:30","v":"\u003cx\u003e\n"}})"},
      {"<-05>5", 1,
       R"({"now_playing":{"e":"2026-12-20T01:00:05.000000001-05:00","v":"a \u0026 b"},)"
       R"("state":{"e":"2026-12-20T01:00:05.000000001-05:00","v":"\u003cx\u003e\n"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz);
    // Lives until the end of the row, so the file is both written and read back in this zone.
    const ZoneGuard zone(c.tz);
    unlink(Root().c_str());
    clock_->now = WallTime{StartTime().unix_seconds, c.nanos};
    // Written in the opposite order of the keys: the file sorts them.
    ASSERT_TRUE(MakeCache().Put("state", "<x>\n", kLifetime).ok());
    ASSERT_TRUE(MakeCache().Put("now_playing", "a & b", kLifetime).ok());
    EXPECT_EQ(dir_.Read("melko.cache"), c.want);
    // And it reads back to the very instants and texts.
    const WallTime expire = clock_->now.Plus(kLifetime);
    const Entries want{{"now_playing", {expire, "a & b"}}, {"state", {expire, "<x>\n"}}};
    EXPECT_EQ(FileEntries(), want);
  }
}

// A umask takes bits away from the mode given when a file is created; 0777 would leave none.
// Getting 0600 under each mask means the mode can't rest on the creation call alone.
TEST_F(CacheFile, IsWrittenWithMode0600WhateverTheUmask) {
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}, mode_t{0777}}) {
    SCOPED_TRACE(mask);
    unlink(Root().c_str());
    const mode_t old = umask(mask);
    const auto stored = MakeCache().Put("state", "x", kLifetime);
    // The umask belongs to the whole process, so it is put back before the ASSERT, which may leave
    // the test.
    umask(old);
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(LStat(Root()).st_mode & 07777, 0600u) << "the cache tells what the user plays: owner only";
  }
}

TEST_F(CacheFile, AHitNeitherCallsTheProducerNorWritesTheFile) {
  ASSERT_TRUE(MakeCache().Put("state", "stored", kLifetime).ok());
  // The inode number shows whether the name still points to the same file, even if a rewrite left
  // identical content.
  const struct stat before = LStat(Root());
  const std::string content = dir_.Read("melko.cache");
  CountingProducer fresh{"produced"};
  EXPECT_EQ(*MakeCache().GetOrDo("state", fresh.get(), kLifetime), "stored");
  EXPECT_EQ(fresh.calls, 0);
  EXPECT_EQ(LStat(Root()).st_ino, before.st_ino);
  EXPECT_EQ(dir_.Read("melko.cache"), content);
  // A miss does write it: a new file renamed into place.
  EXPECT_EQ(*MakeCache().GetOrDo("now_playing", fresh.get(), kLifetime), "produced");
  // The old file still exists while the new one is made, so the two can't share an inode number.
  EXPECT_NE(LStat(Root()).st_ino, before.st_ino);
}

// Storing is a side effect: when it fails, the caller still gets the produced value and the
// failure shows up only in the trace.
TEST_F(CacheFile, AFailedWriteStillGivesTheValue) {
  gctx::SetGlobalLevel(gctx::Level::Trace);
  const Cache cache(dir_.path() + "/no such folder/melko.cache", {.clock = clock_, .log = console_.get()});
  CountingProducer fresh{"produced"};
  auto got = cache.GetOrDo("state", fresh.get(), kLifetime);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, "produced");
  // Looks for the save line in particular, because the read fails in this folder too.
  EXPECT_NE(Lines().find("TRC cache failed save error="), std::string::npos) << Lines();
}

// A slash at the end of the folder is not doubled.
TEST_F(CacheFile, DefaultCacheLivesInTheTemporaryFolder) {
  const std::pair<std::string, std::string> cases[] = {
      {"/var/tmp/user", "/var/tmp/user/melko.cache"},
      {"/var/tmp/user/", "/var/tmp/user/melko.cache"},
      {"", "/tmp/melko.cache"},
  };
  for (const auto& [folder, want] : cases) EXPECT_EQ(DefaultCache(folder).Root, want) << folder;
}

using CacheProducer = CacheTest;

// The error reaches the caller with its message and HTTP status unchanged. An expired entry stays
// in the file byte for byte, as it is replaced only once there is a new value.
TEST_F(CacheProducer, FailureIsPassedOnAndLeavesTheFileAlone) {
  struct Case {
    const char* name;
    std::optional<std::string> content;
  };
  const Case cases[] = {
      {"no file", std::nullopt},
      {"an expired entry", R"({"state":{"e":"2026-12-20T05:00:00Z","v":"old"}})"},
      {"another key only", R"({"now_playing":{"e":"2026-12-20T07:00:00Z","v":"x"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(Root().c_str());
    if (c.content) dir_.Write("melko.cache", *c.content);
    const Producer failing = []() -> Result<std::string> { return Error("player: boom").set_http_status(503); };
    auto got = MakeCache().GetOrDo("state", failing, kLifetime);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().message(), "player: boom");
    EXPECT_EQ(got.error().http_status(), 503);
    // Holds in both directions: a failure neither creates a file nor removes one.
    EXPECT_EQ(dir_.Exists("melko.cache"), c.content.has_value());
    if (c.content) {
      EXPECT_EQ(dir_.Read("melko.cache"), *c.content);
    }
  }
}

// A missing producer is not an error here: the result is ok, and no file is created.
TEST_F(CacheProducer, DoWithoutAProducerGivesTheEmptyTextAndStoresNothing) {
  auto got = MakeCache().Do("state", nullptr, kLifetime);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, "");
  EXPECT_FALSE(dir_.Exists("melko.cache"));
}

using CacheTrace = CacheTest;

TEST_F(CacheTrace, LinesAppearOnlyAtTraceLevel) {
  struct Case {
    const char* name;
    gctx::Level level;
    std::vector<std::string> lines;  // fragments, in order
  };
  const Case cases[] = {
      {"debug", gctx::Level::Debug, {}},
      {"info", gctx::Level::Info, {}},
      {"trace",
       gctx::Level::Trace,
       {"TRC cache failed read error=read " + Root() + ": No such file or directory",
        "TRC saving new cache key key=state val=a & b", R"(TRC saving cache tosave={"state":{"e":")"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(Root().c_str());
    ClearLines();
    gctx::SetGlobalLevel(c.level);
    CountingProducer fresh{"a & b"};
    // The file was just removed, so this call misses and traces the failed read, the new value and
    // the save, in that order.
    ASSERT_TRUE(MakeCache().GetOrDo("state", fresh.get(), kLifetime).ok());
    // A hit traces nothing at any level.
    ASSERT_TRUE(MakeCache().GetOrDo("state", fresh.get(), kLifetime).ok());
    const std::string lines = Lines();
    // Each fragment is searched for after the end of the one before, so lines in the wrong order
    // fail.
    std::size_t at = 0;
    for (const auto& fragment : c.lines) {
      const auto found = lines.find(fragment, at);
      ASSERT_NE(found, std::string::npos) << fragment << "\nin:\n" << lines;
      at = found + fragment.size();
    }
    // Catches extra lines that the fragments wouldn't reveal; at debug and info, where no
    // fragments are listed, it demands that nothing was logged.
    EXPECT_EQ(static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n')), c.lines.size()) << lines;
    // Every line starts with its time to the second and the level.
    const std::regex line_start(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d) TRC )");
    std::istringstream each(lines);
    for (std::string line; std::getline(each, line);) EXPECT_TRUE(std::regex_search(line, line_start)) << line;
  }
}

}  // namespace
}  // namespace melko::cache::test
