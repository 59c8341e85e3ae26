// Facts learnt about the service: kept for a day, shared through the file, robust to damage.
#include "spotify/service_facts.hpp"

#include <gtest/gtest.h>

#include "support/melko_process.hpp"

namespace melko::spotify {
namespace {

// Checks that ServiceFacts keeps an integer under a name until its lifetime runs out, and that the
// file carries it from one object to the next. The fixture pairs one file path with a clock that
// moves only when a test moves it. Open() builds a new ServiceFacts on that path and clock, so a
// Learn through one object and a Recall through another must meet in the file, as they would
// between two processes.
class SteppedClock final : public Clock {
 public:
  WallTime Now() const override { return WallTime{.unix_seconds = now, .nanos = 0}; }
  std::int64_t now = 1'800'000'000;
};

class SpotifyServiceFacts : public ::testing::Test {
 protected:
  std::string Path() const { return dir_.path() + "/service.json"; }
  ServiceFacts Open() const { return ServiceFacts(Path(), clock_); }

  testing::TempDir dir_;
  std::shared_ptr<SteppedClock> clock_ = std::make_shared<SteppedClock>();
};

TEST_F(SpotifyServiceFacts, AFactReachesTheNextProcessAndLastsADay) {
  Open().Learn("search_page_limit", 10);
  EXPECT_EQ(Open().Recall("search_page_limit"), 10);
  EXPECT_EQ(Open().Recall("recommendations"), std::nullopt);

  // A day is 86,400 seconds: at an age of 86,399 the fact is still recalled, at exactly 86,400 it
  // is gone.
  clock_->now += 24 * 3600 - 1;
  EXPECT_EQ(Open().Recall("search_page_limit"), 10);
  clock_->now += 1;
  EXPECT_EQ(Open().Recall("search_page_limit"), std::nullopt);
}

TEST_F(SpotifyServiceFacts, AFactLearntInTheFutureIsStale) {
  Open().Learn("recommendations", 0);
  clock_->now -= 3600;  // the clock was stepped back
  EXPECT_EQ(Open().Recall("recommendations"), std::nullopt);
}

TEST_F(SpotifyServiceFacts, TwoProcessesKeepEachOthersFacts) {
  auto first = Open();
  auto second = Open();
  EXPECT_EQ(first.Recall("a"), std::nullopt);  // both read the file before either writes
  EXPECT_EQ(second.Recall("b"), std::nullopt);
  first.Learn("a", 1);
  // second looked at the file before "a" was written, so this Learn has to merge with what the
  // file holds now; writing back only its own view would lose "a".
  second.Learn("b", 2);
  auto later = Open();
  EXPECT_EQ(later.Recall("a"), 1);
  EXPECT_EQ(later.Recall("b"), 2);
}

TEST_F(SpotifyServiceFacts, ADamagedFileCountsAsNoFacts) {
  for (const char* content :
       {"", "not json", "[]", R"({"a": 3})", R"({"a": {"value": "10", "learnt_at": 1}})", R"({"a": {"value": 10}})"}) {
    dir_.Write("service.json", content);
    EXPECT_EQ(Open().Recall("a"), std::nullopt) << content;
  }
  dir_.Write("service.json", "not json");
  Open().Learn("a", 5);  // and is replaced by the next fact
  EXPECT_EQ(Open().Recall("a"), 5);
}

TEST_F(SpotifyServiceFacts, AFactBelongsToTheApplicationThatLearntIt) {
  // The third argument scopes the fact: client-b does not see it, nor does a store opened without
  // a client, as Open() does.
  ServiceFacts(Path(), clock_, "client-a").Learn("recommendations", 0);
  EXPECT_EQ(ServiceFacts(Path(), clock_, "client-a").Recall("recommendations"), 0);
  EXPECT_EQ(ServiceFacts(Path(), clock_, "client-b").Recall("recommendations"), std::nullopt);
  EXPECT_EQ(Open().Recall("recommendations"), std::nullopt);
}

TEST_F(SpotifyServiceFacts, AFactLastsAsLongAsItWasLearntFor) {
  Open().Learn("short", 1, std::chrono::hours(6));
  Open().Learn("long", 2);
  // The six-hour fact ends at 21,600 seconds, while the one learnt without a lifetime is still
  // there.
  clock_->now += 6 * 3600 - 1;
  EXPECT_EQ(Open().Recall("short"), 1);
  clock_->now += 1;
  EXPECT_EQ(Open().Recall("short"), std::nullopt);
  EXPECT_EQ(Open().Recall("long"), 2);
  Open().Forget("long");
  EXPECT_EQ(Open().Recall("long"), std::nullopt);
}

TEST_F(SpotifyServiceFacts, WithoutAFileFactsLastForTheProcess) {
  ServiceFacts facts("", clock_);
  // One object both learns and recalls, so the fact needs only that object's memory.
  facts.Learn("a", 7);
  EXPECT_EQ(facts.Recall("a"), 7);
}

}  // namespace
}  // namespace melko::spotify
