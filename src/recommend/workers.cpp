/*
 * Runs batches of tasks on threads kept between batches. RunAll queues a batch and sleeps until
 * the queue is empty and nothing is running, while each thread takes tasks from the front. One
 * mutex guards the queue, the running count and the stop flag.
 */
#include "recommend/workers.hpp"

namespace melko::recommend {

Workers::Workers(std::size_t width) : width_(width == 0 ? 1 : width) {}

Workers::~Workers() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void Workers::RunAll(std::vector<std::function<void()>> tasks) {
  if (tasks.empty()) return;
  std::unique_lock lock(mu_);
  while (threads_.size() < width_ && threads_.size() < tasks.size()) threads_.emplace_back([this] { loop(); });
  for (auto& task : tasks) queue_.push_back(std::move(task));
  wake_.notify_all();
  done_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}

void Workers::loop() {
  std::unique_lock lock(mu_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping with nothing left to do
    auto task = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    // Released while the task runs, so that other threads can take theirs.
    lock.unlock();
    task();
    lock.lock();
    --running_;
    if (queue_.empty() && running_ == 0) done_.notify_all();
  }
}

}  // namespace melko::recommend
