// A few long-lived worker threads for requests that may run side by side. The threads stay
// for the pool's lifetime, so whatever a thread keeps (its HTTP connection) is reused from
// one task to the next.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace melko {

class TaskPool {
 public:
  // Up to `threads` workers, started as tasks arrive.
  explicit TaskPool(std::size_t threads);
  ~TaskPool();  // finishes the queued tasks, then joins the workers
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Runs `fn` on a worker; the future gives its result.
  template <class Fn>
  auto Run(Fn fn) -> std::future<std::invoke_result_t<Fn&>> {
    using R = std::invoke_result_t<Fn&>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
    auto result = task->get_future();
    Post([task] { (*task)(); });
    return result;
  }

 private:
  void Post(std::function<void()> job);
  void Work();

  const std::size_t limit_;
  std::mutex mu_;
  std::condition_variable ready_;
  std::vector<std::function<void()>> queue_;  // taken from the front
  std::vector<std::thread> workers_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace melko
