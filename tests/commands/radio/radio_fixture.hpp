// An emulated account set up for the radio operations: a fixed random source, a clock the
// test moves, the request log as "METHOD /path?query" lines, and the store read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/random.hpp"
#include "base/wall_time.hpp"
#include "commands/commands.hpp"
#include "emulator/emulator.hpp"
#include "support/emulated_account.hpp"

#define ASSERT_OK(expr)                                                            \
  do {                                                                             \
    const auto ok_result_ = (expr);                                                \
    ASSERT_TRUE(ok_result_.ok()) << #expr << ": " << ok_result_.error().message(); \
  } while (0)

namespace melko::radio_testing {

// Hands out the scripted values in order, then the low end of each range. Every draw is
// recorded; a scripted value outside the asked range fails the test.
class ScriptedRandom final : public Random {
 public:
  explicit ScriptedRandom(std::vector<std::int64_t> values = {}) : values_(values.begin(), values.end()) {}
  std::int64_t Uniform(std::int64_t lo, std::int64_t hi) override;
  void Push(std::int64_t v) { values_.push_back(v); }

  struct Draw {
    std::int64_t lo, hi, value;
  };
  const std::vector<Draw>& draws() const { return draws_; }

 private:
  std::deque<std::int64_t> values_;
  std::vector<Draw> draws_;
};

// Stands still at `base`, or at `base + later_by` once `moved()` holds (for example once the
// emulator has seen a certain request), so that "time passed between two readings" is exact.
class StagedClock final : public Clock {
 public:
  explicit StagedClock(WallTime base) : base_(base) {}
  WallTime Now() const override;
  void MoveWhen(std::function<bool()> moved, std::chrono::milliseconds later_by) {
    moved_ = std::move(moved);
    later_by_ = later_by;
  }

 private:
  WallTime base_;
  std::function<bool()> moved_;
  std::chrono::milliseconds later_by_{0};
};

std::string CatalogueTrackId(int i);
std::string CatalogueTrackUri(int i);

// The saved device the activation transfers to.
inline constexpr const char* kDeviceId = "d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0";

class RadioAccount {
 public:
  explicit RadioAccount(emulator::Profile profile = emulator::Profile::Business);
  explicit RadioAccount(const emulator::Options& options);

  emulator::Emulator& emu() { return account_.emu(); }
  testing::EmulatedAccount& account() { return account_; }
  gctx::Context& ctx() { return account_.ctx(); }
  ScriptedRandom& random() { return *random_; }
  StagedClock& clock() { return *clock_; }
  // The operations with this account's random source and clock.
  commands::Commands& commands();
  // The next commands() belong to a new process: nothing learnt in memory is kept.
  void StartNewProcess() { commands_.reset(); }

  // One active device playing `context_uri` (or three catalogue tracks when empty).
  emulator::WorldSetup Playing(const std::string& context_uri = "", int offset = 0, bool is_playing = true,
                               int progress_ms = 60000);
  // One device that is not active, saved in device.json.
  void IdleSavedDevice();
  void SaveDevice();

  // Requests after signing in, as "METHOD /path" or with "?query" when `with_query`.
  std::vector<std::string> Calls(bool with_query = false);
  std::vector<emulator::LoggedRequest> Sent();
  void ClearLog() { emu().ClearRequests(); }

  std::string RadioFile() const;
  std::string StorePath() const;
  bool RadioFileExists() const;
  // The recorded radio: a file naming the playlist and a store with an empty table.
  void RecordRadio(const std::string& playlist_id);
  // The ids in the store's table in insertion order; nullopt when the table is missing.
  std::optional<std::vector<std::string>> StoreIds() const;
  void RecordInStore(const std::vector<std::string>& ids) const;

  // The next recommendation answer (for any seeds) holds exactly these catalogue track ids.
  void ScriptRecommendations(const std::vector<std::string>& ids, int count = 1);

 private:
  testing::EmulatedAccount account_;
  std::shared_ptr<ScriptedRandom> random_ = std::make_shared<ScriptedRandom>();
  std::shared_ptr<StagedClock> clock_;
  std::unique_ptr<commands::Commands> commands_;
  std::ostringstream out_;
};

// The URIs of an add request's body, or of a removal request's items.
std::vector<std::string> BodyUris(const emulator::LoggedRequest& r);
// Requests of one method and path (path under /v1/, for example "/recommendations").
std::vector<emulator::LoggedRequest> Only(const std::vector<emulator::LoggedRequest>& log, const std::string& method,
                                          const std::string& path_prefix);
std::vector<std::string> Ids(const std::vector<std::string>& uris);

// A radio's calls ("METHOD /path") in a form that leaves out the order of the requests that
// go out together with others: the follow-up recommendation lists (every recommendation
// request after the first), the pause, the old radio's removal and the repeat request come
// last and sorted, after a "--- overlapping" line; the others keep their order.
std::vector<std::string> Overlapped(const std::vector<std::string>& calls);
// The position of the first call equal to `call`, or the log's size when there is none.
std::size_t FirstAt(const std::vector<std::string>& calls, const std::string& call);
std::vector<std::string> Uris(const std::vector<std::string>& ids);

}  // namespace melko::radio_testing
