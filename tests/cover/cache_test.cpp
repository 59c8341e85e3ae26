// The cover cache: where it lives, its cap (oldest use first out), whole-file writes, and that it
// removes nothing it did not make.
#include "cover/cache.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "support/melko_process.hpp"

namespace melko::cover {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

Environment EnvOf(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// Sets the last use of the file of `url` to `seconds` after the epoch.
void UsedAt(const CoverCache& cache, const std::string& url, long seconds) {
  struct utimbuf times {};
  times.actime = times.modtime = seconds;
  ASSERT_EQ(utime(cache.PathFor(url).c_str(), &times), 0);
}

TEST(CoverCacheDir, XdgCacheHomeThenHomeThenNone) {
  EXPECT_EQ(DefaultCacheDir(EnvOf({{"XDG_CACHE_HOME", "/c"}, {"HOME", "/h"}})), "/c/melko/covers");
  EXPECT_EQ(DefaultCacheDir(EnvOf({{"XDG_CACHE_HOME", ""}, {"HOME", "/h"}})), "/h/.cache/melko/covers");
  // A relative XDG_CACHE_HOME is not a base directory (as the XDG rules say).
  EXPECT_EQ(DefaultCacheDir(EnvOf({{"XDG_CACHE_HOME", "rel"}, {"HOME", "/h"}})), "/h/.cache/melko/covers");
  EXPECT_EQ(DefaultCacheDir(EnvOf({})), "");
}

TEST(CoverCache, StoresInPrivateFoldersAndReadsBack) {
  TempDir tmp;
  const CoverCache cache(tmp.path() + "/cache/melko/covers");
  EXPECT_FALSE(cache.Get("http://x/a"));
  ASSERT_TRUE(cache.Put("http://x/a", "AAAA"));
  EXPECT_EQ(cache.Get("http://x/a").value_or(""), "AAAA");
  EXPECT_FALSE(cache.Get("http://x/b"));
  struct stat st {};
  ASSERT_EQ(stat(cache.dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(cache.PathFor("http://x/a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The name depends on the address alone, so every process finds the same file.
  EXPECT_EQ(CoverCache("/elsewhere").PathFor("http://x/a").substr(11),
            cache.PathFor("http://x/a").substr(cache.dir().size() + 1));
}

TEST(CoverCache, ACapRemovesTheFilesUsedLongestAgoFirst) {
  TempDir tmp;
  const CoverCache cache(tmp.path() + "/covers", 2500);
  const std::string kb(1000, 'x');
  ASSERT_TRUE(cache.Put("u1", kb));
  UsedAt(cache, "u1", 1000);
  ASSERT_TRUE(cache.Put("u2", kb));
  UsedAt(cache, "u2", 2000);
  // Reading u1 makes it the most recently used one.
  ASSERT_TRUE(cache.Get("u1"));
  ASSERT_TRUE(cache.Put("u3", kb));  // 3000 bytes: over the cap by one file
  EXPECT_TRUE(cache.Get("u1"));
  EXPECT_FALSE(cache.Get("u2"));
  EXPECT_TRUE(cache.Get("u3"));
  EXPECT_LE(cache.SizeOnDisk(), 2500u);
}

// The cache as the interface and the notifications make it: sixty covers of a megabyte each (files
// with holes, so the test takes no disk), then one more stored, leave at most 50 MB, the ones used
// longest ago gone.
TEST(CoverCache, TheDefaultCapKeepsFiftyMegabytes) {
  TempDir tmp;
  const CoverCache cache(tmp.path() + "/covers");
  EXPECT_EQ(cache.cap(), std::uint64_t{50} << 20);
  ASSERT_TRUE(cache.Put("first", "x"));
  for (int i = 0; i < 60; ++i) {
    const std::string url = "https://i.example/" + std::to_string(i);
    const std::string path = cache.PathFor(url);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(ftruncate(fd, 1 << 20), 0);
    close(fd);
    UsedAt(cache, url, 1000 + i);
  }
  ASSERT_TRUE(cache.Put("last", std::string(1000, 'y')));
  EXPECT_LE(cache.SizeOnDisk(), cache.cap());
  EXPECT_GT(cache.SizeOnDisk(), cache.cap() - (std::uint64_t{1} << 20));
  EXPECT_TRUE(cache.Get("last"));
  for (int i = 0; i < 60; ++i) {
    const bool kept = fs::exists(cache.PathFor("https://i.example/" + std::to_string(i)));
    // Eleven of the oldest go: ten would leave the two small files over the cap.
    EXPECT_EQ(kept, i >= 11) << i;
  }
}

TEST(CoverCache, TrimsOnlyItsOwnFilesAndNeverFollowsALink) {
  TempDir tmp;
  const std::string dir = tmp.path() + "/covers";
  const CoverCache cache(dir, 1500);
  ASSERT_TRUE(cache.Put("u1", std::string(1000, 'x')));
  // Files the user put there, one of them large, and a link planted under a cache name.
  tmp.Write("covers/notes.txt", std::string(5000, 'n'));
  tmp.Write("covers/0123456789abcdef.jpg.keep", "k");
  tmp.Write("outside", "secret");
  ASSERT_EQ(symlink((tmp.path() + "/outside").c_str(), cache.PathFor("link").c_str()), 0);
  EXPECT_FALSE(cache.Get("link"));  // a link is not read through
  ASSERT_TRUE(cache.Put("u2", std::string(1000, 'y')));
  EXPECT_TRUE(tmp.Exists("covers/notes.txt"));
  EXPECT_TRUE(tmp.Exists("covers/0123456789abcdef.jpg.keep"));
  EXPECT_EQ(tmp.Read("outside"), "secret");
  // Writing over the link's name replaces the link, never the file it points at.
  ASSERT_TRUE(cache.Put("link", "new"));
  EXPECT_EQ(tmp.Read("outside"), "secret");
  EXPECT_FALSE(fs::is_symlink(cache.PathFor("link")));
}

TEST(CoverCache, WritesWholeFilesAndLeavesNoPartsBehind) {
  TempDir tmp;
  const CoverCache cache(tmp.path() + "/covers");
  ASSERT_TRUE(cache.Put("u", std::string(300000, 'a')));
  ASSERT_TRUE(cache.Put("u", std::string(200000, 'b')));  // replaced, not appended or mixed
  EXPECT_EQ(cache.Get("u").value_or(""), std::string(200000, 'b'));
  int files = 0;
  for (const auto& entry : fs::directory_iterator(cache.dir())) {
    ++files;
    EXPECT_EQ(entry.path().string(), cache.PathFor("u"));
  }
  EXPECT_EQ(files, 1);
}

TEST(CoverCache, AReaderDuringRewritesSeesOneWholeFileOrTheOther) {
  TempDir tmp;
  const CoverCache cache(tmp.path() + "/covers");
  const std::string a(300000, 'a');
  const std::string b(200000, 'b');
  ASSERT_TRUE(cache.Put("u", a));
  std::atomic<bool> done{false};
  int reads = 0, torn = 0;
  std::thread reader([&] {
    while (!done.load()) {
      const auto got = cache.Get("u");
      ++reads;
      if (!got || (*got != a && *got != b)) ++torn;
    }
  });
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(cache.Put("u", i % 2 == 0 ? b : a));
  done = true;
  reader.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
}

TEST(CoverCache, AnEmptyFolderHoldsNothingAndRefusesToStore) {
  const CoverCache cache("");
  EXPECT_FALSE(cache.Get("u"));
  EXPECT_FALSE(cache.Put("u", "x"));
}

}  // namespace
}  // namespace melko::cover
