/*
 * Runs jobs in posting order on threads that share a queue, an idle count and a stop flag under
 * one mutex; Post starts threads as needed, and Work leaves only when stopping finds the queue
 * empty.
 */
#include "base/task_pool.hpp"

namespace melko {

TaskPool::TaskPool(std::size_t threads) : limit_(threads == 0 ? 1 : threads) {}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mu_);
    // Set under the mutex so that a worker about to wait cannot miss it.
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void TaskPool::Post(std::function<void()> job) {
  {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(job));
    // A new worker only when every existing one is busy.
    if (idle_ < queue_.size() && workers_.size() < limit_) workers_.emplace_back([this] { Work(); });
  }
  ready_.notify_one();
}

void TaskPool::Work() {
  std::unique_lock lock(mu_);
  for (;;) {
    ++idle_;
    ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) return;  // stopping, nothing left
    auto job = std::move(queue_.front());
    queue_.erase(queue_.begin());
    // Other workers and Post can proceed while the job runs.
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace melko
