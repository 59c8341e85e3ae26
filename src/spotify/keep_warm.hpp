// Keeps the process's connections to the service open while nothing else uses them, so a
// control that comes later finds one ready instead of paying for a new TLS handshake.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace melko::spotify {

// Sends a small request to `url` (unauthorised: it counts against no quota) every `interval`,
// over the transport every request of the process shares. The interval must stay below the
// time after which the service gives up an idle connection (libcurl's own limit is 118 s):
// when a round finds that its connection was closed meanwhile, the round itself opens the new
// one (so the control that comes next does not) and the interval is halved, down to a floor.
// A round that fails is tried again soon.
class KeepWarm {
 public:
  static constexpr std::chrono::milliseconds kInterval{30000};
  static constexpr std::chrono::milliseconds kFloor{1000};

  explicit KeepWarm(std::string url, std::chrono::milliseconds interval = kInterval);
  ~KeepWarm();
  KeepWarm(const KeepWarm&) = delete;
  KeepWarm& operator=(const KeepWarm&) = delete;

  // Begins at once with a first request; later calls do nothing. Safe from any thread.
  void Start();

  // The wait between two rounds now.
  std::chrono::milliseconds Interval() const { return std::chrono::milliseconds(interval_ms_.load()); }

 private:
  void Loop(const std::stop_token& stop);

  std::string url_;
  std::chrono::milliseconds floor_;
  std::atomic<long long> interval_ms_;
  std::mutex mu_;
  std::condition_variable_any wake_;
  std::jthread thread_;
};

}  // namespace melko::spotify
