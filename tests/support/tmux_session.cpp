/*
 * Drives a private tmux server by running tmux commands through the shell and reading back what
 * they print. Tmux() puts the session's own socket name into each call, which keeps sessions apart
 * from each other and from a user's tmux. Tests send keys, then poll the captured screen until it
 * shows what they expect. The destructor stops the server and removes the socket at the path the
 * constructor asked for.
 */
#include "support/tmux_session.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace melko::testing {

// `status` gets the raw wait status from pclose, so exit code 3 arrives as 768 on Linux; compare
// it with 0 only. It is -1 when the pipe cannot be opened.
std::string Shell(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) {
    if (status != nullptr) *status = -1;
    return out;
  }
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int rc = pclose(pipe);
  if (status != nullptr) *status = rc;
  return out;
}

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // reopens: it's becomes 'it'\''s'.
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool HaveTmux() {
  int status = 0;
  Shell("command -v tmux", &status);
  return status == 0;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

TmuxSession::TmuxSession(const std::string& name, const std::string& command, int width, int height) {
  static int counter = 0;
  // The process id separates test programs running side by side, the counter separates sessions
  // within one.
  socket_ = name + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  int status = 0;
  // -f /dev/null keeps the user's tmux configuration from changing the screen.
  Shell(Tmux() + " -f /dev/null new-session -d -s t -x " + std::to_string(width) + " -y " + std::to_string(height) +
            " " + ShellQuote(command),
        &status);
  started_ = status == 0;
  // Must be asked while the server runs; the destructor needs the path after the server is gone.
  if (started_) socket_path_ = Display("#{socket_path}");
}

TmuxSession::~TmuxSession() {
  Shell(Tmux() + " kill-server");
  // The server leaves its socket file behind.
  if (!socket_path_.empty()) unlink(socket_path_.c_str());
}

std::string TmuxSession::Tmux() const { return "tmux -u -L " + socket_; }

std::string TmuxSession::Capture() const { return Shell(Tmux() + " capture-pane -p -t t"); }

std::string TmuxSession::CaptureStyled() const { return Shell(Tmux() + " capture-pane -e -p -t t"); }

std::string TmuxSession::Display(const std::string& format) const {
  std::string out = Shell(Tmux() + " display-message -p -t t " + ShellQuote(format));
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// `keys` goes in unquoted so that "Down Down" arrives as two keys; characters special to the shell
// need quoting by the caller.
void TmuxSession::Keys(const std::string& keys) const { Shell(Tmux() + " send-keys -t t " + keys); }

// "--" so that text starting with a dash ("--format") is not read as an option of tmux.
void TmuxSession::Literal(const std::string& text) const {
  Shell(Tmux() + " send-keys -t t -l -- " + ShellQuote(text));
}

void TmuxSession::Resize(int width, int height) const {
  Shell(Tmux() + " resize-window -t t -x " + std::to_string(width) + " -y " + std::to_string(height));
}

int TmuxSession::ProgramPid() const {
  const int shell = std::atoi(Display("#{pane_pid}").c_str());
  // With no child process ps prints nothing and atoi gives 0.
  return std::atoi(Shell("ps -o pid= --ppid " + std::to_string(shell)).c_str());
}

bool TmuxSession::WaitFor(const std::function<bool(const std::string&)>& pred, std::string* last,
                          int timeout_ms) const {
  std::string screen;
  // Only the sleeps are counted, so the time spent capturing comes on top. The default of 30000
  // allows up to 601 looks at the screen.
  for (int waited = 0; waited <= timeout_ms; waited += 50) {
    screen = Capture();
    if (pred(screen)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (last != nullptr) *last = screen;
  // `pred` runs again on the screen already judged, so it must give the same answer for the same
  // text.
  return pred(screen);
}

bool TmuxSession::WaitForText(const std::string& text, std::string* last, int timeout_ms) const {
  return WaitFor([&](const std::string& s) { return s.find(text) != std::string::npos; }, last, timeout_ms);
}

}  // namespace melko::testing
