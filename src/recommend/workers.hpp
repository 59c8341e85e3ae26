// A few threads that send requests for the recommendation source. They live as long as the
// source, so each keeps its connection from one gathering to the next.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace melko::recommend {

class Workers {
 public:
  // `width` threads at most, started on the first RunAll.
  explicit Workers(std::size_t width);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Runs every task, at most `width` at a time, and returns when all of them have finished.
  // Tasks must not throw.
  void RunAll(std::vector<std::function<void()>> tasks);

 private:
  void loop();

  std::size_t width_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<std::function<void()>> queue_;
  std::size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace melko::recommend
