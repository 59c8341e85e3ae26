#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/json_writer.hpp"
#include "base/process.hpp"
#include "base/wall_time.hpp"
#include "support/melko_process.hpp"

namespace melko {
namespace {

TEST(BaseError, WrapReplacesMarkerAndKeepsCause) {
  Error cause("HTTP 500");
  cause.set_http_status(500).set_retry_after(7);
  const Error wrapped = Error::Wrap("add tracks: %w", cause);
  EXPECT_EQ(wrapped.message(), "add tracks: HTTP 500");
  ASSERT_NE(wrapped.cause(), nullptr);
  EXPECT_EQ(wrapped.cause()->message(), "HTTP 500");
  EXPECT_EQ(wrapped.http_status(), 500);
  EXPECT_EQ(wrapped.retry_after(), 7);
}

TEST(BaseJsonWriter, IndentsByOneBlankAndEscapesHtmlAndSeparators) {
  OrderedJson v = OrderedJson::object();
  v["b"] = "a<b>&c\u2028d\u2029";
  v["a"] = OrderedJson::array();
  v["c"] = OrderedJson::object();
  v["d"] = {1, 2};
  auto text = WriteJson(v, JsonLayout::Indented);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text,
            "{\n \"b\": \"a\\u003cb\\u003e\\u0026c\\u2028d\\u2029\",\n \"a\": [],\n \"c\": {},\n \"d\": [\n  1,\n  2\n ]\n}");
  auto compact = WriteJson(v, JsonLayout::Compact);
  ASSERT_TRUE(compact.ok());
  EXPECT_EQ(*compact, "{\"b\":\"a\\u003cb\\u003e\\u0026c\\u2028d\\u2029\",\"a\":[],\"c\":{},\"d\":[1,2]}");
}

TEST(BaseJsonWriter, InvalidUtf8IsAnErrorNotACrash) {
  OrderedJson v = std::string("\xff\xfe");
  EXPECT_FALSE(WriteJson(v, JsonLayout::Compact).ok());
}

TEST(BaseWallTime, FormatsAndParsesRfc3339) {
  struct Case {
    std::string text;
    std::int64_t seconds;
    std::int32_t nanos;
    std::string formatted_utc;
  };
  const Case cases[] = {
      {"0001-01-01T00:00:00Z", WallTime::kZeroSeconds, 0, "0001-01-01T00:00:00Z"},
      {"1970-01-01T00:00:00Z", 0, 0, "1970-01-01T00:00:00Z"},
      {"2026-12-20T06:00:00.5Z", 1797746400, 500000000, "2026-12-20T06:00:00.5Z"},
      {"2026-12-20T08:00:00.123456789+02:00", 1797746400, 123456789, "2026-12-20T06:00:00.123456789Z"},
      {"2026-12-19T23:30:00-06:30", 1797746400, 0, "2026-12-20T06:00:00Z"},
  };
  for (const auto& c : cases) {
    auto t = ParseRfc3339(c.text);
    ASSERT_TRUE(t.ok()) << c.text;
    EXPECT_EQ(t->unix_seconds, c.seconds) << c.text;
    EXPECT_EQ(t->nanos, c.nanos) << c.text;
    EXPECT_EQ(FormatRfc3339(*t, Zone::Utc), c.formatted_utc);
  }
  EXPECT_TRUE(ParseRfc3339("0001-01-01T00:00:00Z")->IsZero());
  for (const char* bad : {"", "2026-12-20", "2026-12-20T06:00:00", "2026-13-01T00:00:00Z", "2026-12-20T06:00:00.Z",
                          "2026-12-20T06:00:00Zjunk"}) {
    EXPECT_FALSE(ParseRfc3339(bad).ok()) << bad;
  }
}

TEST(BaseWallTime, PlusCarriesNanoseconds) {
  const WallTime t{10, 900000000};
  EXPECT_EQ(t.Plus(std::chrono::milliseconds(200)), (WallTime{11, 100000000}));
  EXPECT_EQ(t.Plus(std::chrono::seconds(-11)), (WallTime{-1, 900000000}));
}

TEST(BaseProcess, RunsWithoutAShellAndCapturesStdout) {
  auto out = RunCapture({"printf", "%s|%s", "a b", "$HOME"});
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(*out, "a b|$HOME");
  EXPECT_FALSE(RunCapture({"false"}).ok());
  auto missing = RunCapture({"melko-no-such-program"});
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().message().find("melko-no-such-program"), std::string::npos);
}

TEST(BaseProcess, SplitFieldsAtRunsOfWhiteSpace) {
  EXPECT_EQ(SplitFields("  pass  show\tspotify/secret \n"), (std::vector<std::string>{"pass", "show", "spotify/secret"}));
  EXPECT_TRUE(SplitFields(" \t\n").empty());
}

TEST(BaseFiles, AtomicWriteReplacesWholeFileWithItsMode) {
  testing::TempDir dir;
  const std::string path = dir.path() + "/f.json";
  ASSERT_TRUE(WriteFileAtomic(path, "first, longer content", 0600).ok());
  ASSERT_TRUE(WriteFileAtomic(path, "second", 0640).ok());
  EXPECT_EQ(*ReadFile(path), "second");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_FALSE(WriteFileAtomic(dir.path() + "/missing/f.json", "x", 0600).ok());
  EXPECT_FALSE(ReadFile(dir.path() + "/nothing").ok());
}

}  // namespace
}  // namespace melko
