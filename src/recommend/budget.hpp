// The requests one gathering may send: a fixed number of them, and none once the service has
// asked melko to wait longer than a moment.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "base/error.hpp"

namespace melko::recommend {

class Budget {
 public:
  // A Retry-After up to this long is waited out (once per request); a longer one ends the
  // gathering with what it has.
  static constexpr std::chrono::seconds kLongestWait{3};

  explicit Budget(int requests) : left_(requests) {}

  // Sends one request through `send`, unless the budget is spent or sending has stopped.
  template <class Send>
  auto Spend(Send send) -> decltype(send()) {
    for (int attempt = 0;; ++attempt) {
      if (stopped_.load()) return Error("recommend: the service asked to wait; going on with what was found");
      if (left_.fetch_sub(1) <= 0) return Error("recommend: the request budget is spent");
      sent_.fetch_add(1);
      auto answer = send();
      if (answer.ok() || answer.error().http_status() != 429) return answer;
      const auto wait = answer.error().retry_after();
      if (attempt > 0 || !wait || *wait > kLongestWait.count() || *wait < 0) {
        {
          std::lock_guard lock(mu_);
          if (!why_) why_ = answer.error();
        }
        stopped_.store(true);
        return answer;
      }
      std::this_thread::sleep_for(std::chrono::seconds(*wait));
    }
  }

  // Requests sent so far.
  int sent() const { return sent_.load(); }
  int left() const { return left_.load() < 0 ? 0 : left_.load(); }
  bool stopped() const { return stopped_.load(); }
  // The service's answer that stopped the sending (a quota cut, a long Retry-After).
  std::optional<Error> why_stopped() const {
    std::lock_guard lock(mu_);
    return why_;
  }

 private:
  std::atomic<int> left_;
  std::atomic<int> sent_{0};
  std::atomic<bool> stopped_{false};
  mutable std::mutex mu_;
  std::optional<Error> why_;
};

}  // namespace melko::recommend
