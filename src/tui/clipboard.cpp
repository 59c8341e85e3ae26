#include "tui/clipboard.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace melko::tui {
namespace {

// How long a clipboard program may take: the UI thread waits for it.
constexpr auto kClipboardWait = std::chrono::seconds(3);

bool IsExecutable(const std::string& file) {
  struct stat info {};
  return stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(file.c_str(), X_OK) == 0;
}

std::optional<std::string> FindOnPath(const std::string& program, const std::string& path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    // An empty entry is the working directory. (Built in one go: assigning "." afterwards trips
    // a false -Wrestrict in GCC 12's release builds.)
    const std::string dir = end > start ? path.substr(start, end - start) : std::string(".");
    const std::string file = dir + "/" + program;
    if (IsExecutable(file)) return file;
    start = end + 1;
  }
  return std::nullopt;
}

Error Failed(const std::string& what) { return Error("clipboard: " + what + ": " + std::strerror(errno)); }

}  // namespace

std::optional<std::vector<std::string>> ClipboardCommand(const std::string& path) {
  const std::vector<std::vector<std::string>> candidates = {
      {"wl-copy"}, {"xclip", "-selection", "clipboard"}, {"xsel", "--clipboard", "--input"}};
  for (std::vector<std::string> argv : candidates) {
    if (auto file = FindOnPath(argv[0], path)) {
      argv[0] = *file;
      return argv;
    }
  }
  return std::nullopt;
}

Status RunWithInput(const std::vector<std::string>& argv, const std::string& text) {
  if (argv.empty()) return Error("clipboard: no program");
  // A socket rather than a pipe on the program's standard input: a program that exits without reading
  // makes the write fail instead of raising SIGPIPE in melko.
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return Failed("socketpair");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> cargv;
  for (const std::string& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    errno = rc;
    return Failed("cannot start " + argv[0]);
  }

  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = send(fds[0], text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the program stopped reading; its exit status tells the rest
    sent += static_cast<std::size_t>(n);
  }
  shutdown(fds[0], SHUT_WR);
  close(fds[0]);

  const auto deadline = std::chrono::steady_clock::now() + kClipboardWait;
  int status = 0;
  while (true) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return Failed("waiting for " + argv[0]);
    if (std::chrono::steady_clock::now() >= deadline) {
      // Left to finish on its own, and reaped when it does.
      std::thread([pid] {
        int ignored = 0;
        while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
        }
      }).detach();
      return Error("clipboard: " + argv[0] + " did not finish");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    if (sent < text.size()) return Error("clipboard: " + argv[0] + " did not read the text");
    return {};
  }
  if (WIFEXITED(status)) return Error("clipboard: " + argv[0] + ": exit status " + std::to_string(WEXITSTATUS(status)));
  return Error("clipboard: " + argv[0] + " was ended by a signal");
}

Status SystemClipboard(const std::string& text) {
  const char* path = std::getenv("PATH");
  auto command = ClipboardCommand(path != nullptr ? path : "");
  if (!command) return Error("clipboard: none of wl-copy, xclip or xsel is installed");
  return RunWithInput(*command, text);
}

}  // namespace melko::tui
