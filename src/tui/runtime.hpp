// What the interface runs beside its UI thread: the playback poller, the background tasks of the actions
// and of the loads, and the messages they hand to the UI thread. One per interface, shared by every copy
// of the model; it ends the poller and waits for every task before it goes away, so no task outlives the
// run context or the Commands object it uses.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "base/error.hpp"
#include "commands/commands.hpp"
#include "gctx/context.hpp"
#include "spotify/records/player.hpp"
#include "term/msg.hpp"

namespace melko::tui {

// Writes a text to the system clipboard.
using ClipboardWriter = std::function<Status(const std::string& text)>;

// The latest playback state and the name of its context, published together by the poller and read
// together by the UI thread.
class PlaybackBoard {
 public:
  struct Snapshot {
    std::shared_ptr<const spotify::PlaybackState> playing;  // none: nothing loaded (or not asked yet)
    std::string context;                                    // the context's name, or ""
    std::chrono::steady_clock::time_point fetched;          // when Spotify reported the state
    std::chrono::system_clock::time_point wall;             // the same moment by the wall clock
    std::uint64_t serial = 0;                               // counts the publications
    // Why the last poll failed, in plain words ("" after a success), and when it is tried again.
    std::string problem;
    std::chrono::steady_clock::time_point retry_at;
  };
  // Replaces both values at once, stamping the serial and clearing the problem.
  void Publish(Snapshot snapshot);
  // Notes that a poll failed; the state published before stays as it was.
  void Failed(std::string problem, std::chrono::steady_clock::time_point retry_at);
  // Both values as last published.
  Snapshot Read() const;

 private:
  mutable std::mutex mu_;
  Snapshot latest_;
};

// Background tasks that can be waited for: each runs on a thread of its own, joined at the latest by Wait.
class TaskGroup {
 public:
  TaskGroup() = default;
  ~TaskGroup();
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  // Runs `task` on a new thread.
  void Spawn(std::function<void()> task);
  // Returns once every task started before the call has ended.
  void Wait();

 private:
  struct Running {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mu_;
  std::vector<Running> running_;
};

// How often the poller asks, and how far it backs off while the service fails.
struct PollTiming {
  std::chrono::milliseconds every{5000};
  std::chrono::milliseconds longest_backoff{60000};
};

class Runtime {
 public:
  // Tasks log through `ctx`'s loggers; their requests are cancelled when the runtime shuts down.
  Runtime(gctx::Context& ctx, commands::Commands& commands, ClipboardWriter clipboard, PollTiming timing = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The run context the tasks and the poller use: the run context's loggers with the interface's own
  // cancellation, so that quitting does not wait for a request to a slow service.
  gctx::Context& TaskContext() { return task_ctx_; }
  commands::Commands& commands() { return commands_; }
  const PollTiming& timing() const { return timing_; }

  // Runs `task` in the background.
  void Spawn(std::function<void()> task);
  // Runs a radio task in the background, unless one is still running: the radio playlist and its store of
  // used tracks serve one radio at a time. False when the task was not started.
  bool SpawnRadio(std::function<void()> task);
  // Waits until every task started so far has ended (the poller goes on).
  void WaitForTasks();

  // Hands `msg` to the UI thread: the model takes it with the next message it handles, and the program is
  // woken so that this happens at once. Safe from any thread.
  void Post(term::Msg msg);
  // UI thread: the messages posted since the last call, in order.
  std::vector<term::Msg> TakePosted();
  // Called when a message was posted; the program's wake-up, set before it runs (nullptr: none).
  void SetWake(std::function<void()> wake);

  // Starts the playback poller (once; later calls do nothing).
  void StartPoller();
  // Makes the poller ask at once (after the user's own actions) instead of at its next turn.
  void PollSoon();

  // The error the interface ends with (a login that can no longer be refreshed), kept for after the
  // screen has been given back.
  void EndWith(const Error& error);
  std::optional<Error> EndError() const;

  // Stops the poller, cancels the tasks' requests and waits for all of them. Safe to call more than once.
  void Shutdown();

  // What the poller publishes.
  const std::shared_ptr<PlaybackBoard> board = std::make_shared<PlaybackBoard>();
  // How "c" writes to the clipboard.
  const ClipboardWriter clipboard;

 private:
  void Poll(std::stop_token stop);

  commands::Commands& commands_;
  const PollTiming timing_;
  std::stop_source stop_;
  gctx::Context task_ctx_;
  TaskGroup tasks_;
  std::jthread poller_;
  std::once_flag poller_started_;
  const std::shared_ptr<std::atomic<bool>> radio_running_ = std::make_shared<std::atomic<bool>>(false);

  mutable std::mutex mu_;
  std::condition_variable_any poke_;
  bool poked_ = false;
  std::deque<term::Msg> posted_;
  std::function<void()> wake_;
  std::optional<Error> end_error_;
};

}  // namespace melko::tui
