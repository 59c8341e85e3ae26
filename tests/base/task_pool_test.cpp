// The task pool: tasks run side by side on at most the given number of threads, which stay
// for later tasks, and every queued task runs before the pool goes.
#include "base/task_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace melko {
namespace {

TEST(BaseTaskPool, RunsTasksTogetherOnAtMostItsThreads) {
  TaskPool pool(3);
  std::mutex mu;
  std::set<std::thread::id> threads;
  std::atomic<int> running{0}, most{0};
  std::vector<std::future<int>> results;
  for (int i = 0; i < 6; ++i) {
    results.push_back(pool.Run([&, i] {
      {
        std::lock_guard lock(mu);
        threads.insert(std::this_thread::get_id());
      }
      const int now = ++running;
      for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
      }
      // Held until three run at once (or a while has passed, which the checks below catch).
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (most.load() < 3 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      --running;
      return i * i;
    }));
  }
  for (int i = 0; i < 6; ++i) EXPECT_EQ(results[static_cast<std::size_t>(i)].get(), i * i);
  EXPECT_LE(threads.size(), 3u);
  EXPECT_EQ(most.load(), 3) << "tasks run side by side, three at most";
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u) << "never on the caller's thread";
}

TEST(BaseTaskPool, ThreadsStayForLaterTasks) {
  TaskPool pool(1);
  const auto first = pool.Run([] { return std::this_thread::get_id(); }).get();
  const auto second = pool.Run([] { return std::this_thread::get_id(); }).get();
  EXPECT_EQ(first, second) << "what a thread keeps (its connection) is there for the next task";
}

TEST(BaseTaskPool, QueuedTasksRunBeforeThePoolGoes) {
  std::atomic<int> ran{0};
  {
    TaskPool pool(1);
    for (int i = 0; i < 5; ++i) {
      (void)pool.Run([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ++ran;
      });
    }
  }
  EXPECT_EQ(ran.load(), 5);
}

}  // namespace
}  // namespace melko
