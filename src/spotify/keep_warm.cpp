#include "spotify/keep_warm.hpp"

#include <algorithm>

#include "spotify/transport.hpp"

namespace melko::spotify {

KeepWarm::KeepWarm(std::string url, std::chrono::milliseconds interval)
    : url_(std::move(url)),
      floor_(std::min(kFloor, interval / 4)),
      interval_ms_(std::max(interval, std::chrono::milliseconds(1)).count()) {}

KeepWarm::~KeepWarm() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

void KeepWarm::Start() {
  std::lock_guard lock(mu_);
  if (thread_.joinable()) return;
  thread_ = std::jthread([this](const std::stop_token& stop) { Loop(stop); });
}

void KeepWarm::Loop(const std::stop_token& stop) {
  const Transport transport(TransportLimits{.connect_timeout = std::chrono::milliseconds(5000),
                                            .request_timeout = std::chrono::milliseconds(10000),
                                            .max_body = 64 * 1024});
  HttpRequest request;
  request.url = url_;
  bool first = true;
  while (!stop.stop_requested()) {
    // Any answer will do: the connection is what counts.
    const auto answer = transport.Send(request, stop);
    auto wait = Interval();
    if (!answer) {
      wait = std::min(wait, floor_);  // no network, or the answer was lost: soon again
    } else if (!first && answer->new_connections > 0) {
      // The service closed the connection before this round: come sooner.
      const auto shorter = std::max(floor_, Interval() / 2);
      interval_ms_ = shorter.count();
      wait = shorter;
    }
    first = false;
    std::unique_lock lock(mu_);
    wake_.wait_for(lock, stop, wait, [] { return false; });
  }
}

}  // namespace melko::spotify
