// Keeps the process's connections to the service open while nothing else uses them, so a
// control that comes later finds one ready instead of paying for a new TLS handshake.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace melko::spotify {

// Sends a small request to `url` (unauthorised: it counts against no quota) every `interval`,
// over the transport every request of the process shares. The interval stays below the time
// after which an idle connection is given up (libcurl: 118 s; servers often sooner), and a
// connection the service has closed is replaced by the next round rather than by a control.
class KeepWarm {
 public:
  static constexpr std::chrono::seconds kInterval{30};

  explicit KeepWarm(std::string url, std::chrono::milliseconds interval = kInterval);
  ~KeepWarm();
  KeepWarm(const KeepWarm&) = delete;
  KeepWarm& operator=(const KeepWarm&) = delete;

  // Begins at once with a first request; later calls do nothing. Safe from any thread.
  void Start();

 private:
  void Loop(const std::stop_token& stop);

  std::string url_;
  std::chrono::milliseconds interval_;
  std::mutex mu_;
  std::condition_variable_any wake_;
  std::jthread thread_;
};

}  // namespace melko::spotify
