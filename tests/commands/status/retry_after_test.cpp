// Spotify's Retry-After holds back every reader of the shared state: this process on its
// monotonic clock, every other melko of the user through the status cache, and `melko mpris`,
// which polls every few seconds.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

#include "cache/cache.hpp"
#include "commands/rate_hold.hpp"
#include "commands/status.hpp"
#include "status_fixture.hpp"

namespace melko::status_test {
namespace {

using SteadyClock = std::chrono::steady_clock;

// A wall clock and a monotonic one that the test moves; StepWall moves the wall clock alone.
class TestClocks final : public Clock, public commands::MonotonicClock {
 public:
  WallTime Now() const override {
    std::lock_guard lock(mu_);
    return wall_;
  }
  SteadyClock::time_point Steady() const override {
    std::lock_guard lock(mu_);
    return steady_;
  }
  void Advance(std::chrono::milliseconds d) {
    std::lock_guard lock(mu_);
    wall_ = wall_.Plus(d);
    steady_ += d;
  }
  void StepWall(std::chrono::milliseconds d) {
    std::lock_guard lock(mu_);
    wall_ = wall_.Plus(d);
  }

 private:
  mutable std::mutex mu_;
  WallTime wall_ = WallTime::FromSystem(std::chrono::system_clock::now());
  SteadyClock::time_point steady_ = SteadyClock::now();
};

// One melko process of the account's home (its own Commands, so its own memory) on `clocks`.
std::unique_ptr<commands::Commands> Process(EmulatedAccount& account, std::ostream& out,
                                            const std::shared_ptr<TestClocks>& clocks) {
  auto settings = account.commands().settings();
  settings.clock = clocks;
  return std::make_unique<commands::Commands>(account.ctx(), out, account.commands().fatal(), settings);
}

// A 429 with Retry-After 30: nothing asks Spotify again within the 30 s, neither this process
// (polling as `melko mpris` does, every 5 s) nor another melko, nor a bar's `status`; the
// first ask after the 30 s goes.
TEST(RetryAfter, A429HoldsBackEveryReaderForTheSecondsItNames) {
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(Playing(true)).ok());
  account.emu().AddFault("GET", "/v1/me/player", emulator::Fault::RateLimited(30), 100);
  auto clocks = std::make_shared<TestClocks>();
  std::ostringstream out;
  auto poller = Process(account, out, clocks);
  auto other = Process(account, out, clocks);

  auto first = poller->CurrentState(account.ctx());
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error().http_status(), 429);
  EXPECT_EQ(Gets(account, "me/player"), 1);
  for (int second = 5; second < 30; second += 5) {
    clocks->Advance(std::chrono::seconds(5));
    auto again = poller->CurrentState(account.ctx(), second == 10);  // one asks for a fresh state
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().http_status(), 429);
    EXPECT_EQ(again.error().retry_after(), 30 - second) << again.error().message();
    EXPECT_FALSE(other->CurrentState(account.ctx()).ok());
    EXPECT_FALSE(other->Status(account.ctx()).ok());
    EXPECT_EQ(Gets(account, "me/player"), 1) << "asked within the 30 s, at " << second << " s";
  }
  clocks->Advance(std::chrono::seconds(6));
  EXPECT_FALSE(poller->CurrentState(account.ctx()).ok());  // the service is still limiting
  EXPECT_EQ(Gets(account, "me/player"), 2);
}

// The shared hold is read with the wall clock of the file: a clock stepped back never makes
// it longer than the wait it names, and one the service never sent is not believed.
TEST(RetryAfter, AClockSteppedBackDoesNotStretchTheSharedHold) {
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(Playing(true)).ok());
  account.emu().AddFault("GET", "/v1/me/player", emulator::Fault::RateLimited(30), 1);
  auto clocks = std::make_shared<TestClocks>();
  std::ostringstream out;
  auto first = Process(account, out, clocks);
  EXPECT_FALSE(first->CurrentState(account.ctx()).ok());
  clocks->Advance(std::chrono::seconds(31));
  clocks->StepWall(-std::chrono::hours(2));
  auto later = Process(account, out, clocks);  // a melko started after the step
  EXPECT_TRUE(later->CurrentState(account.ctx()).ok());
  EXPECT_EQ(Gets(account, "me/player"), 2);

  // A hold planted with an end far beyond its length is ignored.
  cache::Cache shared = cache::DefaultCache(account.home().TmpDir(), {.clock = clocks});
  auto entries = shared.load();
  ASSERT_TRUE(entries.ok());
  (*entries)[commands::kHoldKey] =
      cache::CacheEntry{.Expire = clocks->Now().Plus(std::chrono::hours(20)), .Value = "30"};
  ASSERT_TRUE(shared.save(*entries).ok());
  clocks->Advance(std::chrono::seconds(6));
  EXPECT_TRUE(Process(account, out, clocks)->CurrentState(account.ctx()).ok());
  EXPECT_EQ(Gets(account, "me/player"), 3);
}

// While held back, a fresh state that another melko put in the shared cache is taken.
TEST(RetryAfter, AFreshStateInTheSharedCacheIsTakenWhileHeldBack) {
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(Playing(true)).ok());
  account.emu().AddFault("GET", "/v1/me/player", emulator::Fault::RateLimited(3600), 1);
  auto clocks = std::make_shared<TestClocks>();
  std::ostringstream out;
  auto poller = Process(account, out, clocks);
  EXPECT_FALSE(poller->CurrentState(account.ctx()).ok());

  // Another melko, told nothing, asked and stored its answer.
  testing::TempDir elsewhere;
  auto settings = account.commands().settings();
  settings.tmp_dir = elsewhere.path();
  std::ostringstream json;
  commands::Commands writer(account.ctx(), json, account.commands().fatal(), settings);
  ASSERT_TRUE(writer.Status(account.ctx()).ok());
  (void)cache::DefaultCache(account.home().TmpDir(), {.clock = clocks})
      .Put(commands::kStateKey, json.str().substr(0, json.str().size() - 1), commands::kStatusLifetime);
  const int asked = Gets(account, "me/player");

  clocks->Advance(std::chrono::seconds(1));
  auto now = poller->CurrentState(account.ctx());
  ASSERT_TRUE(now.ok()) << now.error().message();
  EXPECT_EQ(now->title, PlayedTrack().name);
  EXPECT_EQ(Gets(account, "me/player"), asked);
}

}  // namespace
}  // namespace melko::status_test
