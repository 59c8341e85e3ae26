// GetEntryOrDoShared: the entry with its time, a hit without the lock, one request among
// readers that find the entry stale together, and a lock file planted by someone else.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "cache_fixture.hpp"

namespace melko::cache::test {
namespace {

using SharedRefresh = CacheTest;

// Checks the shared form of the lookup, which returns the entry with its expiry and lets readers
// of a stale entry share one producer call. A fresh entry is answered from the cache file, and the
// absent lock file shows that a hit never gets as far as locking. A stale or missing entry goes
// through the lock, the producer and the store. The threaded test runs on real time, the others on
// the clock moved by hand.
TEST_F(SharedRefresh, AHitReturnsTheStoredEntryWithoutTheProducerOrTheLock) {
  const Cache cache = MakeCache();
  ASSERT_TRUE(cache.Put("state", "cached", std::chrono::seconds(5)).ok());
  Advance(std::chrono::seconds(2));
  CountingProducer producer{"fresh"};
  auto entry = cache.GetEntryOrDoShared("state", producer.get(), std::chrono::seconds(5));
  ASSERT_TRUE(entry.ok());
  EXPECT_EQ(entry->Value, "cached");
  EXPECT_EQ(entry->Expire, StartTime().Plus(std::chrono::seconds(5)));
  EXPECT_EQ(producer.calls, 0);
  EXPECT_FALSE(dir_.Exists("melko.cache.lock"));
}

// Six seconds on, the 5 s entry is stale; the new one expires at 6 + 5 = 11 s after the start. The
// lock file stays behind, empty, after the call.
TEST_F(SharedRefresh, AStaleEntryIsProducedOnceUnderTheLockAndStored) {
  const Cache cache = MakeCache();
  ASSERT_TRUE(cache.Put("state", "old", std::chrono::seconds(5)).ok());
  Advance(std::chrono::seconds(6));
  CountingProducer producer{"new"};
  auto entry = cache.GetEntryOrDoShared("state", producer.get(), std::chrono::seconds(5));
  ASSERT_TRUE(entry.ok());
  EXPECT_EQ(entry->Value, "new");
  EXPECT_EQ(entry->Expire, StartTime().Plus(std::chrono::seconds(11)));
  EXPECT_EQ(producer.calls, 1);
  EXPECT_EQ(FileEntries().at("state").Value, "new");
  EXPECT_TRUE(dir_.Exists("melko.cache.lock"));
  EXPECT_EQ(dir_.Read("melko.cache.lock"), "");
}

TEST_F(SharedRefresh, AFailureIsReturnedAndNothingIsStored) {
  const Cache cache = MakeCache();
  auto entry = cache.GetEntryOrDoShared(
      "state", []() -> Result<std::string> { return Error("offline"); }, std::chrono::seconds(5));
  ASSERT_FALSE(entry.ok());
  EXPECT_EQ(entry.error().message(), "offline");
  EXPECT_FALSE(dir_.Exists("melko.cache"));
}

// The first reader produces while holding the lock. Those waiting must look at the cache again
// once they get it; without that second look each would call the producer in turn and the count
// would be 4.
TEST_F(SharedRefresh, ReadersThatFindItStaleTogetherAskOnce) {
  // The real clock: the readers run at the same time in threads.
  const Cache cache = DefaultCache(dir_.path(), {.log = console_.get()});
  std::atomic<int> calls{0};
  const Producer slow = [&]() -> Result<std::string> {
    ++calls;
    // Long enough for the other readers to arrive during the call, and far below the 5 s lifetime,
    // so the stored answer is still fresh for them.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return std::string("answer");
  };
  std::vector<std::thread> readers;
  // Sized before the threads start: each writes its own element, so no mutex is needed as long as
  // the vector doesn't grow.
  std::vector<std::string> got(4);
  for (std::size_t i = 0; i < got.size(); ++i) {
    readers.emplace_back([&, i] {
      auto entry = cache.GetEntryOrDoShared("state", slow, std::chrono::seconds(5));
      got[i] = entry.ok() ? entry->Value : entry.error().message();
    });
  }
  for (auto& r : readers) r.join();
  EXPECT_EQ(calls.load(), 1);
  for (const auto& g : got) EXPECT_EQ(g, "answer");
}

// The lock only saves requests, so a call that can't use it goes on without: it runs the producer
// and returns the value.
TEST_F(SharedRefresh, ALockFileThatIsNotAPlainFileOfOursIsNotWaitedFor) {
  const Cache cache = MakeCache();
  ASSERT_EQ(::symlink("/nonexistent", (dir_.path() + "/melko.cache.lock").c_str()), 0);
  CountingProducer producer{"value"};
  auto entry = cache.GetEntryOrDoShared("state", producer.get(), std::chrono::seconds(5));
  ASSERT_TRUE(entry.ok());
  EXPECT_EQ(entry->Value, "value");
  EXPECT_EQ(producer.calls, 1);
}

}  // namespace
}  // namespace melko::cache::test
