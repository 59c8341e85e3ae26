// The cache file sits in a folder that every user may write to: whatever someone else put
// at its name is neither followed nor believed, and the next write replaces only the name.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "cache/cache_fixture.hpp"

namespace melko::cache::test {
namespace {

constexpr std::chrono::seconds kLifetime{5};

// A well-formed file whose entry would still be served for an hour.
const char* const kPlanted = R"({"state":{"e":"2026-12-20T06:00:03Z","v":"planted"}})";

using CacheTrust = CacheTest;

TEST_F(CacheTrust, PlantedFilesAreNeverFollowedOrTrusted) {
  struct Case {
    const char* name;
    std::function<void(const std::string& dir, const std::string& root)> plant;
    std::string refusal;  // why the read was refused, as traced
    bool replaced;        // afterwards Root is our own regular file
    bool needs_root = false;
    std::optional<uid_t> owner = std::nullopt;
  };
  const Case cases[] = {
      {"a link to a fresh cache file",
       [](const std::string& dir, const std::string& root) {
         ASSERT_EQ(symlink((dir + "/target").c_str(), root.c_str()), 0);
       },
       "is a symbolic link", true},
      {"a dangling link",
       [](const std::string& dir, const std::string& root) {
         ASSERT_EQ(symlink((dir + "/created-through-the-link").c_str(), root.c_str()), 0);
       },
       "is a symbolic link", true},
      {"a second name of another file",
       [](const std::string& dir, const std::string& root) {
         ASSERT_EQ(link((dir + "/target").c_str(), root.c_str()), 0);
       },
       "has 2 links", true},
      {"a FIFO", [](const std::string&, const std::string& root) { ASSERT_EQ(mkfifo(root.c_str(), 0666), 0); },
       "not a regular file", true},
      {"a folder", [](const std::string&, const std::string& root) { ASSERT_EQ(mkdir(root.c_str(), 0755), 0); },
       "not a regular file", false},
      {"another user's file",
       [](const std::string& dir, const std::string& root) {
         ASSERT_EQ(rename((dir + "/target").c_str(), root.c_str()), 0);
         ASSERT_EQ(chown(root.c_str(), 65534, 65534), 0);
       },
       "owned by user 65534", true, true},
      {"our file while only another user's is trusted",
       [](const std::string& dir, const std::string& root) {
         ASSERT_EQ(rename((dir + "/target").c_str(), root.c_str()), 0);
       },
       "owned by user " + std::to_string(geteuid()), true, false, geteuid() + 1},
  };
  gctx::SetGlobalLevel(gctx::Level::Trace);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Changing another user's file needs root; the injected owner covers the check otherwise.
    if (c.needs_root && geteuid() != 0) continue;
    const testing::TempDir dir;
    const std::string root = dir.path() + "/melko.cache";
    dir.Write("target", kPlanted);
    c.plant(dir.path(), root);
    ClearLines();

    const Cache cache(root, {.clock = clock_, .log = console_.get(), .owner = c.owner});
    CountingProducer fresh{"produced"};
    auto got = cache.GetOrDo("state", fresh.get(), kLifetime);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(*got, "produced");
    EXPECT_EQ(fresh.calls, 1);
    EXPECT_NE(Lines().find("TRC cache failed read error=read " + root + ": " + c.refusal), std::string::npos)
        << Lines();

    // Nothing was written through the planted name.
    if (dir.Exists("target")) {
      EXPECT_EQ(dir.Read("target"), kPlanted);
    }
    EXPECT_FALSE(dir.Exists("created-through-the-link"));
    const struct stat st = LStat(root);
    if (c.replaced) {
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_uid, geteuid());
      EXPECT_EQ(st.st_nlink, 1u);
      EXPECT_EQ(st.st_mode & 07777, 0600u);
      auto entries = DecodeEntries(dir.Read("melko.cache"));
      ASSERT_TRUE(entries.ok());
      const Entries want{{"state", {StartTime().Plus(kLifetime), "produced"}}};
      EXPECT_EQ(*entries, want);
    } else {
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_NE(Lines().find("TRC cache failed save error="), std::string::npos) << Lines();
    }
  }
}

TEST_F(CacheTrust, OurOwnFileIsRead) {
  dir_.Write("melko.cache", kPlanted);
  chmod(Root().c_str(), 0640);
  CountingProducer fresh{"produced"};
  EXPECT_EQ(*MakeCache().GetOrDo("state", fresh.get(), kLifetime), "planted");
  EXPECT_EQ(fresh.calls, 0);
}

}  // namespace
}  // namespace melko::cache::test
