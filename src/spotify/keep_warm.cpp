#include "spotify/keep_warm.hpp"

#include "spotify/transport.hpp"

namespace melko::spotify {

KeepWarm::KeepWarm(std::string url, std::chrono::milliseconds interval) : url_(std::move(url)), interval_(interval) {}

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
  while (!stop.stop_requested()) {
    (void)transport.Send(request, stop);  // any answer, or none: the connection is what counts
    std::unique_lock lock(mu_);
    wake_.wait_for(lock, stop, interval_, [] { return false; });
  }
}

}  // namespace melko::spotify
