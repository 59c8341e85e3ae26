#include "tui/runtime.hpp"

#include <utility>

#include "tui/playback.hpp"

namespace melko::tui {

void PlaybackBoard::Publish(Snapshot snapshot) {
  std::lock_guard lock(mu_);
  latest_ = std::move(snapshot);
}

PlaybackBoard::Snapshot PlaybackBoard::Read() const {
  std::lock_guard lock(mu_);
  return latest_;
}

TaskGroup::~TaskGroup() { Wait(); }

void TaskGroup::Spawn(std::function<void()> task) {
  std::lock_guard lock(mu_);
  // Tasks that have ended are joined here, so that the list stays as short as the work under way.
  std::erase_if(running_, [](Running& r) {
    if (!r.done->load()) return false;
    r.thread.join();
    return true;
  });
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([task = std::move(task), done]() mutable {
    task();
    // What the task captured goes before it counts as done: nothing of it may outlive Wait.
    task = nullptr;
    done->store(true);
  });
  running_.push_back({std::move(thread), std::move(done)});
}

void TaskGroup::Wait() {
  while (true) {
    std::vector<Running> running;
    {
      std::lock_guard lock(mu_);
      running.swap(running_);
    }
    if (running.empty()) return;
    for (Running& r : running) r.thread.join();
  }
}

Runtime::Runtime(gctx::Context& ctx, commands::Commands& commands, ClipboardWriter clipboard_writer)
    : clipboard(std::move(clipboard_writer)), commands_(commands), task_ctx_(ctx.log, ctx.Debug, stop_.get_token()) {}

Runtime::~Runtime() { Shutdown(); }

void Runtime::Spawn(std::function<void()> task) { tasks_.Spawn(std::move(task)); }

bool Runtime::SpawnRadio(std::function<void()> task) {
  if (radio_running_->exchange(true)) return false;
  tasks_.Spawn([task = std::move(task), running = radio_running_] {
    task();
    running->store(false);
  });
  return true;
}

void Runtime::StartPoller() {
  std::call_once(poller_started_, [this] {
    poller_ = std::jthread([&ctx = task_ctx_, &commands = commands_, board = board](std::stop_token stop) {
      TickPlayback(stop, ctx, commands, *board);
    });
  });
}

void Runtime::WaitForTasks() { tasks_.Wait(); }

void Runtime::Shutdown() {
  stop_.request_stop();
  if (poller_.joinable()) {
    poller_.request_stop();
    poller_.join();
  }
  tasks_.Wait();
}

}  // namespace melko::tui
