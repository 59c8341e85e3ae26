#include "term/program.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <queue>
#include <thread>
#include <vector>

#include "term/curses_terminal.hpp"
#include "term/key_decoder.hpp"

namespace melko::term {

// The queue of messages for Update, shared with the tasks of background commands (which may outlive the
// program), and the descriptor that wakes the UI thread when another thread adds to it.
struct Program::Mailbox {
  std::mutex mu;
  std::deque<Msg> queue;
  int wake_fd = -1;

  ~Mailbox() {
    if (wake_fd >= 0) close(wake_fd);
  }

  void Push(Msg msg, bool wake) {
    {
      std::lock_guard lock(mu);
      queue.push_back(std::move(msg));
    }
    if (wake && wake_fd >= 0) {
      const std::uint64_t one = 1;
      const ssize_t written = write(wake_fd, &one, sizeof one);
      (void)written;  // a full counter still wakes the reader
    }
  }

  // Puts `msg` before everything waiting.
  void PushFront(Msg msg) {
    std::lock_guard lock(mu);
    queue.push_front(std::move(msg));
  }

  std::optional<Msg> Pop() {
    std::lock_guard lock(mu);
    if (queue.empty()) return std::nullopt;
    Msg msg = std::move(queue.front());
    queue.pop_front();
    return msg;
  }

  void ClearWake() {
    std::uint64_t value = 0;
    const ssize_t got = read(wake_fd, &value, sizeof value);
    (void)got;
  }
};

std::shared_ptr<Program::Mailbox> Program::NewMailbox() {
  auto mailbox = std::make_shared<Mailbox>();
  mailbox->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return mailbox;
}

Program::~Program() = default;

void Program::Send(Msg msg) { mailbox_->Push(std::move(msg), true); }

void Program::Quit() { Send(Msg(QuitMsg{})); }

Status Program::Run() {
  std::unique_ptr<Terminal> terminal = NewCursesTerminal();
  return Run(*terminal);
}

namespace {

using SteadyClock = std::chrono::steady_clock;

struct Timer {
  SteadyClock::time_point due;
  std::uint64_t order;  // keeps timers due at the same moment in the order they were set
  Cmd::TickFunction make;
  bool operator>(const Timer& other) const { return due != other.due ? due > other.due : order > other.order; }
};

// Milliseconds until `due`, rounded up so that the wait never ends just before it (which would spin).
int MillisecondsUntil(SteadyClock::time_point due, SteadyClock::time_point now) {
  if (due <= now) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
  return ms > 1000 * 60 * 60 ? 1000 * 60 * 60 : static_cast<int>(ms);
}

}  // namespace

Status Program::Run(Terminal& terminal) {
  if (mailbox_->wake_fd < 0)
    return Error(std::string("cannot create the program's wake-up event: ") + std::strerror(errno));
  if (Status opened = terminal.Open(); !opened) return opened;
  // Every way out of this function gives the screen back; crash signals are the backend's part.
  struct CloseOnExit {
    Terminal& terminal;
    ~CloseOnExit() { terminal.Close(); }
  } close_on_exit{terminal};

  std::priority_queue<Timer, std::vector<Timer>, std::greater<>> timers;
  std::uint64_t timer_order = 0;
  bool quit = false;
  std::shared_ptr<Mailbox> mailbox = mailbox_;

  // Starts what a command asks for.
  auto execute = [&](auto&& self, const Cmd& cmd) -> void {
    switch (cmd.kind()) {
      case Cmd::Kind::kNone:
        break;
      case Cmd::Kind::kQuit:
        quit = true;
        break;
      case Cmd::Kind::kBatch:
        for (const Cmd& child : cmd.children()) self(self, child);
        break;
      case Cmd::Kind::kTick:
        timers.push(Timer{SteadyClock::now() + cmd.delay(), timer_order++, cmd.tick_function()});
        break;
      case Cmd::Kind::kFunction:
        // The task holds the mailbox, not the program, so it may safely finish after the program ended.
        std::thread([mailbox, fn = cmd.function()] {
          try {
            if (std::optional<Msg> msg = fn()) mailbox->Push(std::move(*msg), true);
          } catch (...) {
            // A failing background command has nothing to deliver.
          }
        }).detach();
        break;
    }
  };

  try {
    KeyDecoder decoder(options_.escape_timeout);
    Size size = terminal.GetSize();
    std::optional<std::string> shown;
    Size shown_size;
    std::vector<Picture> shown_pictures;

    // The size comes first, ahead of messages sent before Run and of what the first command produces.
    mailbox->PushFront(Msg(WindowSizeMsg{size.width, size.height}));
    execute(execute, driver_->Init());
    bool dirty = true;

    while (!quit) {
      while (!quit) {
        std::optional<Msg> msg = mailbox->Pop();
        if (!msg) break;
        if (msg->Is<QuitMsg>()) {
          quit = true;
          break;
        }
        if (const auto* clip = msg->As<ClipboardMsg>()) {
          terminal.SetClipboard(clip->text);
          continue;
        }
        if (msg->Is<SuspendMsg>()) {
          if (Status suspended = terminal.Suspend(); !suspended) return suspended;
          // Whatever the terminal showed meanwhile is gone: draw everything again, at the size it has now.
          shown.reset();
          size = terminal.GetSize();
          mailbox->PushFront(Msg(WindowSizeMsg{size.width, size.height}));
          continue;
        }
        execute(execute, driver_->Update(*msg));
        dirty = true;
      }
      if (quit) break;

      if (dirty) {
        std::string view = driver_->View();
        std::vector<Picture> pictures = driver_->Pictures();
        if (!shown || *shown != view || shown_size != size || pictures != shown_pictures) {
          terminal.Draw(Grid::Parse(view, size.width, size.height));
          terminal.Place(pictures);
          shown = std::move(view);
          shown_size = size;
          shown_pictures = std::move(pictures);
        }
        dirty = false;
      }

      // Sleep until a key, a message from another thread, a size change, the next timer or the Esc timeout.
      SteadyClock::time_point now = SteadyClock::now();
      int timeout = -1;
      if (!timers.empty()) timeout = MillisecondsUntil(timers.top().due, now);
      if (auto deadline = decoder.Deadline()) {
        const int esc = MillisecondsUntil(*deadline, now);
        timeout = timeout < 0 ? esc : std::min(timeout, esc);
      }
      pollfd fds[3] = {
          {terminal.InputFd(), POLLIN, 0}, {mailbox->wake_fd, POLLIN, 0}, {terminal.ResizeFd(), POLLIN, 0}};
      const nfds_t count = terminal.ResizeFd() >= 0 ? 3 : 2;
      const int ready = poll(fds, count, timeout);
      if (ready < 0 && errno != EINTR) return Error(std::string("waiting for input failed: ") + std::strerror(errno));
      now = SteadyClock::now();

      if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        char buffer[4096];
        const ssize_t n = read(fds[0].fd, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return Error("the terminal's input was closed");
        if (n > 0)
          for (Msg& m : decoder.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), now))
            mailbox->Push(std::move(m), false);
      }
      if (ready > 0 && (fds[1].revents & POLLIN)) mailbox->ClearWake();
      if (ready > 0 && count == 3 && (fds[2].revents & POLLIN)) {
        terminal.DrainResize();
        const Size new_size = terminal.GetSize();
        if (new_size != size) {
          size = new_size;
          mailbox->Push(Msg(WindowSizeMsg{size.width, size.height}), false);
        }
      }
      for (Msg& m : decoder.Expire(now)) mailbox->Push(std::move(m), false);
      while (!timers.empty() && timers.top().due <= now) {
        Timer timer = timers.top();
        timers.pop();
        if (timer.make) mailbox->Push(timer.make(std::chrono::system_clock::now()), false);
      }
    }
  } catch (const std::exception& e) {
    return Error(std::string("the interface stopped: ") + e.what());
  } catch (...) {
    return Error("the interface stopped on an unknown exception");
  }
  return {};
}

}  // namespace melko::term
