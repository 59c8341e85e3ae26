/*
 * Runs the base helpers for wrapped errors, JSON text, timestamps, child processes, files and file
 * locks against the real system, with real programs, FIFOs, links and folders. The tests share no
 * state: those that touch the disk work in a temporary folder of their own, so they can run in any
 * order. Expected failures come back as results whose message is compared by a piece of its text,
 * so rewording a message can break a test here. Where a helper could block, the elapsed time is
 * checked too, with bounds far above the configured limit but below what a real hang would take.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "base/error.hpp"
#include "base/file_lock.hpp"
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
  // The cause's message takes the place of %w, and its HTTP status and retry delay can be read
  // from the wrapper directly, so callers need not walk down to the cause.
  const Error wrapped = Error::Wrap("add tracks: %w", cause);
  EXPECT_EQ(wrapped.message(), "add tracks: HTTP 500");
  ASSERT_NE(wrapped.cause(), nullptr);
  EXPECT_EQ(wrapped.cause()->message(), "HTTP 500");
  EXPECT_EQ(wrapped.http_status(), 500);
  EXPECT_EQ(wrapped.retry_after(), 7);
}

TEST(BaseJsonWriter, IndentsByOneBlankAndEscapesHtmlAndSeparators) {
  OrderedJson v = OrderedJson::object();
  // The two separators are legal inside JSON strings but are written as escapes, as are the HTML
  // characters. The keys are deliberately out of alphabetical order: the output must keep b, a, c,
  // d as inserted.
  v["b"] = "a<b>&c\u2028d\u2029";
  v["a"] = OrderedJson::array();
  v["c"] = OrderedJson::object();
  v["d"] = {1, 2};
  auto text = WriteJson(v, JsonLayout::Indented);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(
      *text,
      "{\n \"b\": \"a\\u003cb\\u003e\\u0026c\\u2028d\\u2029\",\n \"a\": [],\n \"c\": {},\n \"d\": [\n  1,\n  2\n ]\n}");
  auto compact = WriteJson(v, JsonLayout::Compact);
  ASSERT_TRUE(compact.ok());
  EXPECT_EQ(*compact, "{\"b\":\"a\\u003cb\\u003e\\u0026c\\u2028d\\u2029\",\"a\":[],\"c\":{},\"d\":[1,2]}");
}

TEST(BaseJsonWriter, InvalidUtf8IsAnErrorNotACrash) {
  // The bytes 0xff and 0xfe never occur in UTF-8, so there is no correct text to write and the
  // writer must return a failed result instead of throwing.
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
  // The last three rows are the same second seen from different offsets: 08:00 at +02:00 and 23:30
  // the day before at -06:30 are both 06:00 UTC. A fraction is scaled to nanoseconds, so .5
  // becomes 500000000, and is formatted back without trailing zeros.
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
  // In order: nothing at all, no time, no zone, a month 13, a dot with no digits after it, and
  // text left over after a valid time.
  for (const char* bad : {"", "2026-12-20", "2026-12-20T06:00:00", "2026-13-01T00:00:00Z", "2026-12-20T06:00:00.Z",
                          "2026-12-20T06:00:00Zjunk"}) {
    EXPECT_FALSE(ParseRfc3339(bad).ok()) << bad;
  }
}

TEST(BaseWallTime, PlusCarriesNanoseconds) {
  // Nanoseconds stay non-negative on both sides of zero: 10.9 s plus 0.2 s carries to {11,
  // 100000000}, while 10.9 s minus 11 s is -0.1 s, held as second -1 plus 900000000 ns.
  const WallTime t{10, 900000000};
  EXPECT_EQ(t.Plus(std::chrono::milliseconds(200)), (WallTime{11, 100000000}));
  EXPECT_EQ(t.Plus(std::chrono::seconds(-11)), (WallTime{-1, 900000000}));
}

TEST(BaseProcess, RunsWithoutAShellAndCapturesStdout) {
  // A shell would split or expand these arguments; here the blank stays inside one argument and
  // $HOME arrives literally.
  auto out = RunCapture({"printf", "%s|%s", "a b", "$HOME"});
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(*out, "a b|$HOME");
  EXPECT_FALSE(RunCapture({"false"}).ok());
  auto missing = RunCapture({"melko-no-such-program"});
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().message().find("melko-no-such-program"), std::string::npos);
}

TEST(BaseProcess, SplitFieldsAtRunsOfWhiteSpace) {
  EXPECT_EQ(SplitFields("  pass  show\tspotify/secret \n"),
            (std::vector<std::string>{"pass", "show", "spotify/secret"}));
  EXPECT_TRUE(SplitFields(" \t\n").empty());
}

TEST(BaseFiles, AtomicWriteReplacesWholeFileWithItsMode) {
  testing::TempDir dir;
  const std::string path = dir.path() + "/f.json";
  ASSERT_TRUE(WriteFileAtomic(path, "first, longer content", 0600).ok());
  // The second text is shorter than the first, so a write over the old content without truncation
  // would leave a tail behind. The mode must be that of the latest write, not the one the file
  // already had.
  ASSERT_TRUE(WriteFileAtomic(path, "second", 0640).ok());
  EXPECT_EQ(*ReadFile(path), "second");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_FALSE(WriteFileAtomic(dir.path() + "/missing/f.json", "x", 0600).ok());
  EXPECT_FALSE(ReadFile(dir.path() + "/nothing").ok());
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(BaseProcess, BoundedInTimeAndOutputAndKeepsTheErrorOutput) {
  struct Case {
    std::string name;
    std::vector<std::string> argv;
    std::string want_output;  // on success
    std::string reason;       // empty: succeeds
    std::string error;        // the start of its standard error
  };
  // In the first case the background sleep inherits the pipes, so end of file would not come for
  // 30 s; the output must still be returned as a success once the shell itself has ended. The
  // hanging case shows the opposite: output printed before the time limit does not turn a timeout
  // into a success.
  const Case cases[] = {
      {"grandchild keeps the pipes", {"sh", "-c", "sleep 30 & echo s3cret"}, "s3cret\n", "", ""},
      {"hangs", {"sh", "-c", "echo partial; sleep 30"}, "", "no answer within 300 ms", ""},
      {"too much output", {"head", "-c", "100000", "/dev/zero"}, "", "more than 65536 bytes", ""},
      {"fails with a message",
       {"sh", "-c", "echo 'no such entry' >&2; exit 3"},
       "",
       "exit status 3",
       "no such entry\n"},
  };
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    // A fresh object for each case, so that no reason or error text from an earlier run can
    // satisfy the checks below.
    CaptureFailure failure;
    auto out = RunCapture(c.argv, CaptureLimits{.timeout = std::chrono::milliseconds(300)}, &failure);
    EXPECT_LT(SecondsSince(start), 5.0) << c.name << ": a hang, not a bound";
    if (c.reason.empty()) {
      ASSERT_TRUE(out.ok()) << c.name << ": " << out.error().message();
      EXPECT_EQ(*out, c.want_output) << c.name;
    } else {
      ASSERT_FALSE(out.ok()) << c.name;
      EXPECT_NE(out.error().message().find(c.reason), std::string::npos) << c.name << ": " << out.error().message();
      EXPECT_EQ(failure.reason, out.error().message()) << c.name;
      EXPECT_EQ(failure.error, c.error) << c.name;
    }
  }
  CaptureFailure failure;
  auto chatty =
      RunCapture({"sh", "-c", "head -c 100000 /dev/zero | tr '\\0' x >&2; exit 1"}, CaptureLimits{}, &failure);
  EXPECT_FALSE(chatty.ok());
  EXPECT_EQ(failure.error.size(), CaptureLimits{}.max_error) << "standard error is kept only up to its cap";
}

TEST(BaseFiles, ReadsOnlyRegularFilesUpToTheCapWithoutBlocking) {
  testing::TempDir dir;
  const std::string d = dir.path();
  dir.Write("ok.json", "{}");
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here;
  // the time check in the loop guards against that.
  ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0600), 0);
  // Links are followed by default, so this one shows that the file kind is judged on the target:
  // /dev/zero would never reach an end.
  std::filesystem::create_symlink("/dev/zero", d + "/zero");
  std::filesystem::create_symlink(d + "/ok.json", d + "/link.json");
  std::filesystem::create_directory(d + "/folder");
  // One byte over the default cap, the smallest size that must be refused.
  dir.Write("big", std::string(kMaxLocalFileBytes + 1, 'x'));
  struct Case {
    std::string leaf;
    ReadRules rules;
    std::string refusal;  // empty: read
  };
  const Case cases[] = {
      {"ok.json", {}, ""},
      {"link.json", {}, ""},
      {"link.json", {.follow_links = false}, "is a symbolic link"},
      {"fifo", {}, "not a regular file"},
      {"zero", {}, "not a regular file"},
      {"folder", {}, "not a regular file"},
      {"big", {}, "larger than 1048576 bytes"},
      {"ok.json", {.max_bytes = 1}, "larger than 1 bytes"},
      {"ok.json", {.owner = getuid() + 1}, "owned by user"},
  };
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    auto text = ReadFile(d + "/" + c.leaf, c.rules);
    EXPECT_LT(SecondsSince(start), 1.0) << c.leaf;
    if (c.refusal.empty()) {
      ASSERT_TRUE(text.ok()) << c.leaf << ": " << text.error().message();
      EXPECT_EQ(*text, "{}");
    } else {
      ASSERT_FALSE(text.ok()) << c.leaf;
      // Searching backwards from position 0 can match only at the start, so this requires the
      // message to begin with the path that was asked for.
      EXPECT_EQ(text.error().message().rfind("read " + d + "/" + c.leaf + ": ", 0), 0u) << text.error().message();
      EXPECT_NE(text.error().message().find(c.refusal), std::string::npos) << text.error().message();
    }
  }
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // Directory iteration has no defined order, so the names are sorted before they are compared
  // with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(BaseFiles, WritesLeaveNoCopiesAndStaleOnesAreRemoved) {
  testing::TempDir dir;
  const std::string path = dir.path() + "/auth.json";
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(WriteFileAtomic(path, "token " + std::to_string(i), 0600).ok());
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"auth.json"});
  // What a write killed before its rename leaves behind.
  dir.Write("auth.json.tmp4242.17", "a full token");
  dir.Write("device.json.tmp1.2", "someone else's");
  // Only leftovers named after this very file go: the temporary of device.json may belong to
  // another write, and auth.json itself keeps its last content, "token 19".
  RemoveStaleTemporaries(path);
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"auth.json", "device.json.tmp1.2"}));
  EXPECT_EQ(*ReadFile(path), "token 19");
}

TEST(BaseFiles, MakeFoldersMakesTheMissingOnesPrivateAndRefusesALinkInPlace) {
  testing::TempDir dir;
  const std::string deep = dir.path() + "/a/b/c";
  ASSERT_TRUE(MakeFolders(deep));
  for (const std::string& made : {dir.path() + "/a", dir.path() + "/a/b", deep}) {
    struct stat st {};
    ASSERT_EQ(stat(made.c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }
  EXPECT_TRUE(MakeFolders(deep)) << "folders there already are fine";
  // The link leads to a real folder that was accepted a moment ago, so the refusal can only be due
  // to the link itself.
  ASSERT_EQ(symlink(deep.c_str(), (dir.path() + "/link").c_str()), 0);
  EXPECT_FALSE(MakeFolders(dir.path() + "/link")) << "a link is no folder";
  dir.Write("file", "x");
  const auto under_a_file = MakeFolders(dir.path() + "/file/sub");
  ASSERT_FALSE(under_a_file);
  EXPECT_NE(under_a_file.error().message().find(dir.path() + "/file/sub"), std::string::npos)
      << under_a_file.error().message();
}

TEST(BaseFileLock, OneHolderAtATime) {
  testing::TempDir dir;
  const std::string path = dir.path() + "/auth.json.lock";
  auto first = FileLock::Acquire(path, std::chrono::milliseconds(100));
  ASSERT_TRUE(first.ok()) << first.error().message();
  EXPECT_TRUE(first->held());
  // Both attempts come from one process, so the lock must exclude other handles and not just other
  // processes; classic POSIX record locks would let the second one in. A busy lock is no error for
  // TryAcquire: the result is ok but not held, so callers must check held() too.
  auto busy = FileLock::TryAcquire(path);
  ASSERT_TRUE(busy.ok());
  EXPECT_FALSE(busy->held());
  auto waited = FileLock::Acquire(path, std::chrono::milliseconds(50));
  ASSERT_FALSE(waited.ok());
  EXPECT_NE(waited.error().message().find("another melko process"), std::string::npos);
  { FileLock released = std::move(*first); }
  // Moving the lock into the inner scope passes on ownership, and the end of that scope releases
  // it, although the moved-from object is still alive.
  auto again = FileLock::TryAcquire(path);
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(again->held());
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(BaseFileLock, AWaitEndsWhenItsOwnerStopsIt) {
  testing::TempDir dir;
  const std::string path = dir.path() + "/radio.lock";
  auto first = FileLock::TryAcquire(path);
  ASSERT_TRUE(first.ok() && first->held());
  int asked = 0;
  const auto started = std::chrono::steady_clock::now();
  // A wait can end in three ways: held, stopped by its owner (ok but not held), or out of patience
  // (an error). Here the third question answers yes, long before the 30 s run out.
  auto stopped = FileLock::Acquire(path, {.patience = std::chrono::seconds(30), .stop = [&] { return ++asked == 3; }});
  ASSERT_TRUE(stopped.ok()) << stopped.error().message();
  EXPECT_FALSE(stopped->held());
  EXPECT_EQ(asked, 3) << "asked between tries, the wait ending when it says so";
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  auto timed_out = FileLock::Acquire(path, {.patience = std::chrono::milliseconds(30), .stop = [] { return false; }});
  ASSERT_FALSE(timed_out.ok());
  EXPECT_EQ(timed_out.error().reason(), kLockTimedOut);
  { FileLock released = std::move(*first); }
  // The stop function says yes at once, yet the lock is free, so the first try must win.
  auto free = FileLock::Acquire(path, {.patience = std::chrono::milliseconds(30), .stop = [] { return true; }});
  ASSERT_TRUE(free.ok());
  EXPECT_TRUE(free->held()) << "a free lock is taken before the owner is asked";
}

TEST(BaseFileLock, OwnFileOnlyRefusesALockFileThatIsNotARegularFile) {
  testing::TempDir dir;
  const std::string fifo = dir.path() + "/fifo.lock";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto refused = FileLock::Acquire(fifo, {.patience = std::chrono::milliseconds(30), .own_file_only = true});
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message().find("not a regular file"), std::string::npos) << refused.error().message();
  // No file exists at this path yet, so the stricter rule must still allow the lock file to be
  // created.
  auto plain =
      FileLock::Acquire(dir.path() + "/plain.lock", {.patience = std::chrono::milliseconds(30), .own_file_only = true});
  ASSERT_TRUE(plain.ok()) << plain.error().message();
  EXPECT_TRUE(plain->held());
}

}  // namespace
}  // namespace melko
