// What the cache tests share: a folder of their own, a clock they move by hand and a
// console logger whose lines they can read.
#pragma once

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "base/wall_time.hpp"
#include "cache/cache.hpp"
#include "gctx/log.hpp"
#include "support/melko_process.hpp"

namespace melko::cache::test {

class ManualClock final : public Clock {
 public:
  explicit ManualClock(WallTime start) : now(start) {}
  WallTime Now() const override { return now; }
  WallTime now;
};

// 2026-12-20T06:00:00.123456789Z: a fraction, so that the file must keep every digit.
inline WallTime StartTime() { return WallTime{1797746400, 123456789}; }

// A producer that answers `text` and counts its calls.
struct CountingProducer {
  std::string text;
  int calls = 0;
  Producer get() {
    return [this]() -> Result<std::string> {
      ++calls;
      return text;
    };
  }
};

class CacheTest : public ::testing::Test {
 protected:
  CacheTest()
      : clock_(std::make_shared<ManualClock>(StartTime())),
        log_(std::make_shared<spdlog::logger>("cache-test",
                                              std::make_shared<spdlog::sinks::ostream_sink_st>(log_lines_))) {
    log_->set_pattern("%v");
    log_->set_level(spdlog::level::trace);
    console_ = std::make_unique<gctx::ConsoleLogger>(log_);
  }
  void TearDown() override { gctx::SetGlobalLevel(gctx::Level::Debug); }

  Cache MakeCache(std::optional<uid_t> owner = std::nullopt) const {
    return DefaultCache(dir_.path(), {.clock = clock_, .log = console_.get(), .owner = owner});
  }
  std::string Root() const { return dir_.path() + "/melko.cache"; }
  std::string Lines() const { return log_lines_.str(); }
  void ClearLines() { log_lines_.str(""); }
  void Advance(std::chrono::nanoseconds d) { clock_->now = clock_->now.Plus(d); }

  // The file decoded; a test fails when it is not a well-formed cache file.
  Entries FileEntries() const {
    auto entries = DecodeEntries(dir_.Read("melko.cache"));
    EXPECT_TRUE(entries.ok()) << (entries.ok() ? "" : entries.error().message());
    return entries.ok() ? *entries : Entries{};
  }

  testing::TempDir dir_;
  std::shared_ptr<ManualClock> clock_;
  std::ostringstream log_lines_;
  std::shared_ptr<spdlog::logger> log_;
  std::unique_ptr<gctx::ConsoleLogger> console_;
};

inline struct stat LStat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

}  // namespace melko::cache::test
