// What melko has learnt about how the service treats this application (a smaller page limit,
// no access to recommendations), kept for a while in a small file of its own so that later
// processes skip the request that would fail. The facts are the application's: each is kept
// under the client id it was learnt with, and another client id never sees it.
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

  // Facts of the application `client_id` kept in `path`; an empty path keeps them for this
  // process only. Without a clock the system's is used.
  ServiceFacts(std::string path, std::shared_ptr<const Clock> clock, std::string client_id = "");

  // The value learnt under `name`, unless it is unknown or has outlived its lifetime. The file
  // is read on the first call only.
  std::optional<std::int64_t> Recall(std::string_view name) const;

  // Keeps `value` under `name` from now on, for `lifetime`. A file that cannot be written only
  // costs the later processes one request each, so write failures are not reported.
  void Learn(std::string_view name, std::int64_t value, std::chrono::seconds lifetime = kLifetime);
  // Drops what was learnt under `name`.
  void Forget(std::string_view name);

  const Clock& clock() const { return *clock_; }

 private:
  struct Fact {
    std::int64_t value = 0;
    std::int64_t learnt_at = 0;              // Unix seconds
    std::int64_t lasts = kLifetime.count();  // seconds
  };
  using Facts = std::map<std::string, Fact, std::less<>>;

  Facts readFile() const;
  void loadOnce() const;
  bool fresh(const Fact& fact) const;
  std::string key(std::string_view name) const;
  // Sets (or, for nullopt, drops) the fact `name` and writes the facts, merged with what the
  // file holds now, without the stale ones.
  void store(const std::string& name, const std::optional<Fact>& fact);

  std::string path_;
  std::shared_ptr<const Clock> clock_;
  std::string client_id_;
  mutable std::mutex mu_;
  mutable bool loaded_ = false;
  mutable Facts facts_;
};

}  // namespace melko::spotify
