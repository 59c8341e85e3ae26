// Commands: work that Update hands back to the program (background functions, timers, batches, quit).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "term/msg.hpp"

namespace melko::term {

// A command. The program runs a function command on a task of its own and passes the message it returns (if any)
// to Update on the UI thread; a tick command delivers its message after a delay; a batch runs all its commands
// at once; the quit command ends the program. An empty command does nothing. Commands are cheap to copy.
class Cmd {
 public:
  // Background work that may produce a message.
  using Function = std::function<std::optional<Msg>()>;
  // Makes a timer's message from the time it fired.
  using TickFunction = std::function<Msg(std::chrono::system_clock::time_point)>;
  // How long a tick waits.
  using Duration = std::chrono::steady_clock::duration;
  // What a command does.
  enum class Kind { kNone, kFunction, kTick, kBatch, kQuit };

  // No command.
  Cmd() = default;
  // A function command, run on a background task.
  explicit Cmd(Function fn);

  // True unless this is the empty command.
  explicit operator bool() const { return node_ != nullptr; }
  // What this command does.
  Kind kind() const;
  // The function of a function command.
  const Function& function() const;
  // The message maker of a tick command.
  const TickFunction& tick_function() const;
  // The delay of a tick command.
  Duration delay() const;
  // The commands of a batch.
  const std::vector<Cmd>& children() const;

  // Builds the quit command (see Quit()).
  static Cmd MakeQuit();
  // Builds a tick command (see Tick()).
  static Cmd MakeTick(Duration delay, TickFunction fn);
  // Builds a batch (see Batch()).
  static Cmd MakeBatch(std::vector<Cmd> cmds);

 private:
  struct Node;
  explicit Cmd(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

// The command that ends the program.
Cmd Quit();

// Puts `text` on the system clipboard through the terminal (OSC 52).
Cmd SetClipboard(std::string text);

// Suspends the program (ctrl+z); the shell's screen shows until the process is continued.
Cmd Suspend();

// Runs all `cmds` at once; empty commands are left out (none left: the empty command; one left: that one).
Cmd Batch(std::vector<Cmd> cmds);

// Runs all given commands at once.
template <class... Cmds>
Cmd Batch(Cmds... cmds) {
  return Batch(std::vector<Cmd>{std::move(cmds)...});
}

// Delivers fn(time) to Update once `delay` has passed.
Cmd Tick(Cmd::Duration delay, Cmd::TickFunction fn);

// Delivers a TickMsg with `id` once `delay` has passed.
Cmd Tick(Cmd::Duration delay, int id = 0);

// Runs a command on the calling thread without waiting: functions are called, ticks fire at once with the time
// now + delay, quit gives a QuitMsg. Returns the messages in order. For tests and for driving a model by hand.
std::vector<Msg> RunNow(const Cmd& cmd, std::chrono::system_clock::time_point now = {});

}  // namespace melko::term
