/*
 * Starts other programs with posix_spawnp and turns every way they can end into a result or an
 * error text. RunCapture collects both output streams through pipes, RunWithInput feeds one text
 * through a socket, and StartDetached only launches. A started program is reaped either by the
 * calling function or by a detached thread, so none stays a zombie while melko runs. Two text
 * helpers stand beside them: one searches a PATH value, the other splits a line into words.
 */
#include "base/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <tuple>

extern char** environ;

namespace melko {
namespace {

// The pointers borrow the strings of `argv`, which must stay alive and unchanged while the result
// is in use. The closing null marks the end for posix_spawnp.
std::vector<char*> CArgv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// Takes the code as a parameter because posix_spawnp returns its error instead of setting errno.
Error SpawnError(const std::string& program, int err) {
  return Error("exec: \"" + program + "\": " + std::strerror(err));
}

// The regular-file test matters because a folder passes X_OK as well when it may be searched.
bool IsExecutable(const std::string& file) {
  struct stat info {};
  return stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(file.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> FindOnPath(const std::string& program, const std::string& path) {
  std::size_t start = 0;
  // `<=` lets a trailing colon count as a last, empty entry. "/bin::/usr" gives "/bin", "." and
  // "/usr"; then start is 11, past the size of 10, and the search ends.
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

// Reads errno itself, so nothing that could change errno may run between the failure and this
// call.
static Error RunFailed(const std::string& what) { return Error(what + ": " + std::strerror(errno)); }

Status RunWithInput(const std::vector<std::string>& argv, const std::string& text, std::chrono::milliseconds wait) {
  if (argv.empty()) return Error("no program");
  // A socket rather than a pipe on the program's standard input: a program that exits without reading
  // makes the write fail instead of raising SIGPIPE in melko.
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return RunFailed("socketpair");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copy, so the program keeps descriptor 0 while the original
  // socket ends close at exec.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> cargv;
  for (const std::string& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Our copy of the program's end has to go: while it stayed open, a send on a full socket would
  // keep blocking even after the program had exited.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    // Set after close, which may change errno itself, and just before RunFailed reads it.
    errno = rc;
    return RunFailed("cannot start " + argv[0]);
  }

  // Counts the bytes the socket has accepted. If it stays below the text's size, even exit status
  // 0 is reported as an error.
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = send(fds[0], text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the program stopped reading; its exit status tells the rest
    sent += static_cast<std::size_t>(n);
  }
  // Signals end of input, without which a program that reads to the end would never finish.
  shutdown(fds[0], SHUT_WR);
  close(fds[0]);

  const auto deadline = std::chrono::steady_clock::now() + wait;
  int status = 0;
  while (true) {
    // Returns 0 while the program still runs. Asking before looking at the clock means a program
    // that has already ended is not reported as late.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return RunFailed("waiting for " + argv[0]);
    if (std::chrono::steady_clock::now() >= deadline) {
      // Left to finish on its own, and reaped when it does.
      std::thread([pid] {
        int ignored = 0;
        while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
        }
      }).detach();
      return Error("" + argv[0] + " did not finish");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    if (sent < text.size()) return Error("" + argv[0] + " did not read the text");
    return {};
  }
  if (WIFEXITED(status)) return Error("" + argv[0] + ": exit status " + std::to_string(WEXITSTATUS(status)));
  return Error("" + argv[0] + " was ended by a signal");
}

std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      // Skipping empty words makes a run of blanks act as one separator: " a \t b " gives "a" and
      // "b".
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has no specified content, so it is emptied before the next word.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// Repeats four steps until the program ends or is stopped: empty the pipes, ask whether it has
// exited, check the deadline, sleep in poll. Each failure puts the same text in the returned Error
// and in `failed.reason`.
Result<std::string> RunCapture(const std::vector<std::string>& argv, const CaptureLimits& limits,
                               CaptureFailure* failure) {
  CaptureFailure local;
  CaptureFailure& failed = failure != nullptr ? *failure : local;
  // Clears what an earlier call may have left in the caller's struct.
  failed = {};
  if (argv.empty() || argv[0].empty()) return Error(failed.reason = "exec: no command");
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return Error(failed.reason = std::string("pipe: ") + std::strerror(errno));
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    // Saved first, since the two close calls may overwrite errno.
    const int err = errno;
    close(out_pipe[0]);
    close(out_pipe[1]);
    return Error(failed.reason = std::string("pipe: ") + std::strerror(err));
  }
  // Only our ends: the program writes as it always does.
  fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
  fcntl(err_pipe[0], F_SETFL, O_NONBLOCK);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);

  auto cargv = CArgv(argv);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Once our copies of the write ends are closed, read can return 0 when the last writer is gone;
  // with them open, end of file would never come.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (rc != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    Error e = SpawnError(argv[0], rc);
    failed.reason = e.message();
    return e;
  }

  std::string output;
  std::string errors;
  bool out_open = true;
  bool err_open = true;
  // Takes what is in the pipes now; false once the output passed its cap.
  auto drain = [&]() -> bool {
    char buf[4096];
    // Output may grow one byte past its limit so that the size shows the excess: with a limit of
    // 65536, a 65537th byte is stored and drain returns false. Standard error is merely cut at its
    // cap.
    for (auto [fd, open_flag, sink, cap] : {std::tuple{out_pipe[0], &out_open, &output, limits.max_output + 1},
                                            std::tuple{err_pipe[0], &err_open, &errors, limits.max_error}}) {
      while (*open_flag) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
          // The inner min keeps the unsigned subtraction from wrapping. With a cap of 4096, 4000
          // bytes held and 200 read, room is 96; the other 104 are dropped, but having been read
          // they no longer fill the pipe and block the program.
          const std::size_t room = cap - std::min(cap, sink->size());
          sink->append(buf, std::min(room, static_cast<std::size_t>(n)));
        } else if (n == 0) {
          *open_flag = false;
        } else if (errno != EINTR) {
          break;  // EAGAIN: nothing more for now
        }
      }
    }
    return output.size() <= limits.max_output;
  };

  const auto deadline = std::chrono::steady_clock::now() + limits.timeout;
  int status = 0;
  bool exited = false;
  std::string stopped;
  while (!exited) {
    if (!drain()) {
      stopped = "it wrote more than " + std::to_string(limits.max_output) + " bytes";
      break;
    }
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      exited = true;
      break;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      const auto ms = limits.timeout.count();
      // 10000 ms reads "10 s", 1500 ms reads "1500 ms".
      stopped = "no answer within " + (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms");
      break;
    }
    // Woken by output at once; the short cap notices the exit of a program whose pipes a
    // child of its own keeps open.
    pollfd fds[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0}, {err_open ? err_pipe[0] : -1, POLLIN, 0}};
    // A closed pipe stands in the list as -1, which poll skips; its hang-up would otherwise end
    // every wait at once.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    // With both pipes closed poll is just a sleep, hence the shorter 5 ms. Its result can be
    // ignored because the next round tries the pipes and the clock anyway.
    poll(fds, 2, static_cast<int>(std::min<long long>(left, out_open || err_open ? 20 : 5)));
  }
  if (exited) {
    (void)drain();  // what it wrote just before it exited
  } else {
    // The program has not been reaped yet, so its pid cannot have passed to another process. The
    // blocking waitpid then collects it.
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  close(out_pipe[0]);
  close(err_pipe[0]);
  failed.error = errors;

  // Comes before the status checks, which would otherwise report our own SIGKILL as the reason.
  if (!stopped.empty()) return Error(failed.reason = stopped);
  // The last drain after the exit can still push the output past its limit.
  if (output.size() > limits.max_output) {
    return Error(failed.reason = "it wrote more than " + std::to_string(limits.max_output) + " bytes");
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return output;
  if (WIFEXITED(status)) return Error(failed.reason = "exit status " + std::to_string(WEXITSTATUS(status)));
  if (WIFSIGNALED(status)) return Error(failed.reason = std::string("signal: ") + strsignal(WTERMSIG(status)));
  return Error(failed.reason = "command failed");
}

// Success means only that the program started; its exit status is dropped by the reaping thread.
Status StartDetached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return Error("exec: no command");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto cargv = CArgv(argv);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return SpawnError(argv[0], rc);
  // Reap it whenever it ends so that it never lingers as a zombie.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace melko
