#include "tui/runtime.hpp"

#include <algorithm>
#include <utility>

#include "tui/playback.hpp"

namespace melko::tui {

void PlaybackBoard::Publish(Snapshot snapshot) {
  std::lock_guard lock(mu_);
  snapshot.serial = latest_.serial + 1;
  snapshot.problem.clear();
  latest_ = std::move(snapshot);
}

void PlaybackBoard::Failed(std::string problem, std::chrono::steady_clock::time_point retry_at) {
  std::lock_guard lock(mu_);
  latest_.problem = std::move(problem);
  latest_.retry_at = retry_at;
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

Runtime::Runtime(gctx::Context& ctx, commands::Commands& commands, ClipboardWriter clipboard_writer, PollTiming timing)
    : clipboard(std::move(clipboard_writer)),
      commands_(commands),
      timing_(timing),
      task_ctx_(ctx.log, ctx.Debug, stop_.get_token()) {}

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

void Runtime::WaitForTasks() { tasks_.Wait(); }

void Runtime::Post(term::Msg msg) {
  std::function<void()> wake;
  {
    std::lock_guard lock(mu_);
    posted_.push_back(std::move(msg));
    wake = wake_;
  }
  if (wake) wake();
}

std::vector<term::Msg> Runtime::TakePosted() {
  std::lock_guard lock(mu_);
  std::vector<term::Msg> out(std::make_move_iterator(posted_.begin()), std::make_move_iterator(posted_.end()));
  posted_.clear();
  return out;
}

void Runtime::SetWake(std::function<void()> wake) {
  std::lock_guard lock(mu_);
  wake_ = std::move(wake);
}

void Runtime::StartPoller() {
  std::call_once(poller_started_, [this] { poller_ = std::jthread([this](std::stop_token stop) { Poll(stop); }); });
}

void Runtime::PollSoon() {
  {
    std::lock_guard lock(mu_);
    poked_ = true;
  }
  poke_.notify_all();
}

void Runtime::Poll(std::stop_token stop) {
  using Clock = std::chrono::steady_clock;
  PlaybackPoller poller(task_ctx_, commands_, *board);
  std::chrono::milliseconds wait = timing_.every;
  // After the user's own action the state is asked of Spotify; else a fresh one that another melko
  // stored in the shared cache serves as well, and costs the service nothing.
  bool fresh = false;
  while (!stop.stop_requested()) {
    const Status polled = poller.PollOnce(fresh);
    if (!polled && commands::isLoginGone(polled.error())) {
      Post(LoginRefused{polled.error()});
      return;  // nothing works any more; the interface ends
    }
    // While the service fails, each further attempt waits twice as long, so that a dead network or a
    // rate limit is not asked (and a token not refreshed) every few seconds; the service's Retry-After
    // is the least wait.
    wait = polled ? timing_.every : std::min(wait * 2, timing_.longest_backoff);
    if (!polled && polled.error().retry_after())
      wait = std::max(wait, std::chrono::milliseconds(std::int64_t{*polled.error().retry_after()} * 1000));
    const Clock::time_point due = Clock::now() + wait;
    if (!polled) board->Failed(PollProblem(polled.error()), due);
    // The wait is counted on the steady clock, so a step of the wall clock neither stretches nor cuts it.
    // A long one looks at the shared cache at every turn for a state another melko has read.
    fresh = false;
    std::unique_lock lock(mu_);
    while (!stop.stop_requested() && Clock::now() < due) {
      const Clock::time_point turn = std::min(due, Clock::now() + timing_.every);
      if (poke_.wait_until(lock, stop, turn, [this] { return poked_; })) {
        poked_ = false;
        fresh = true;
        break;
      }
      if (!polled && Clock::now() < due) {
        lock.unlock();
        const bool adopted = poller.AdoptShared();
        lock.lock();
        if (adopted) break;
      }
    }
  }
}

void Runtime::EndWith(const Error& error) {
  std::lock_guard lock(mu_);
  if (!end_error_) end_error_ = error;
}

std::optional<Error> Runtime::EndError() const {
  std::lock_guard lock(mu_);
  return end_error_;
}

void Runtime::Shutdown() {
  stop_.request_stop();
  if (poller_.joinable()) {
    poller_.request_stop();
    poller_.join();
  }
  tasks_.Wait();
  SetWake(nullptr);
}

}  // namespace melko::tui
