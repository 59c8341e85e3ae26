// What melko has learnt about how the service treats this application (a smaller page limit,
// no access to recommendations), kept for a day in a small file of its own so that later
// processes skip the request that would fail.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/wall_time.hpp"

namespace melko::spotify {

class ServiceFacts {
 public:
  static constexpr std::chrono::seconds kLifetime = std::chrono::hours(24);

  // Facts kept in `path`; an empty path keeps them for this process only. Without a clock
  // the system's is used.
  ServiceFacts(std::string path, std::shared_ptr<const Clock> clock);

  // The value learnt under `name`, unless it is unknown or older than a day. The file is read
  // on the first call only.
  std::optional<std::int64_t> Recall(std::string_view name) const;

  // Keeps `value` under `name` from now on. A file that cannot be written only costs the later
  // processes one request each, so write failures are not reported.
  void Learn(std::string_view name, std::int64_t value);

 private:
  struct Fact {
    std::int64_t value = 0;
    std::int64_t learnt_at = 0;  // Unix seconds
  };
  using Facts = std::map<std::string, Fact, std::less<>>;

  Facts readFile() const;
  void loadOnce() const;
  bool fresh(const Fact& fact) const;

  std::string path_;
  std::shared_ptr<const Clock> clock_;
  mutable std::mutex mu_;
  mutable bool loaded_ = false;
  mutable Facts facts_;
};

}  // namespace melko::spotify
