// A tmux server of its own running one command, for tests that read a program's screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace melko::testing {

// Runs a shell command and returns its standard output (its exit status through `status`).
std::string Shell(const std::string& command, int* status = nullptr);
// The text quoted for the shell.
std::string ShellQuote(const std::string& text);
bool HaveTmux();
std::vector<std::string> Lines(const std::string& text);

class TmuxSession {
 public:
  // Starts `command` (shell text) in a session of `width` x `height` on a socket named after
  // `name`, the process and a counter.
  TmuxSession(const std::string& name, const std::string& command, int width, int height);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }
  std::string Capture() const;
  // The screen with its colour and style sequences.
  std::string CaptureStyled() const;
  std::string Display(const std::string& format) const;
  // Keys by tmux's names ("Down", "C-c", "PPage"), or literal text.
  void Keys(const std::string& keys) const;
  void Literal(const std::string& text) const;
  void Resize(int width, int height) const;
  // The process id of the pane shell's child (the program under test).
  int ProgramPid() const;

  // Polls the screen until `pred` holds; gives up after about `timeout_ms` so that a broken
  // program fails the test instead of hanging it. `last` gets the last screen read.
  bool WaitFor(const std::function<bool(const std::string&)>& pred, std::string* last = nullptr,
               int timeout_ms = 30000) const;
  bool WaitForText(const std::string& text, std::string* last = nullptr, int timeout_ms = 30000) const;

 private:
  std::string Tmux() const;

  std::string socket_;
  std::string socket_path_;
  bool started_ = false;
};

}  // namespace melko::testing
