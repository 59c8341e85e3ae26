#include "base/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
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

std::vector<char*> CArgv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

Error SpawnError(const std::string& program, int err) {
  return Error("exec: \"" + program + "\": " + std::strerror(err));
}

}  // namespace

std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

Result<std::string> RunCapture(const std::vector<std::string>& argv, const CaptureLimits& limits,
                               CaptureFailure* failure) {
  CaptureFailure local;
  CaptureFailure& failed = failure != nullptr ? *failure : local;
  failed = {};
  if (argv.empty() || argv[0].empty()) return Error(failed.reason = "exec: no command");
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return Error(failed.reason = std::string("pipe: ") + std::strerror(errno));
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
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
    for (auto [fd, open_flag, sink, cap] : {std::tuple{out_pipe[0], &out_open, &output, limits.max_output + 1},
                                            std::tuple{err_pipe[0], &err_open, &errors, limits.max_error}}) {
      while (*open_flag) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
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
      stopped = "no answer within " + (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms");
      break;
    }
    // Woken by output at once; the short cap notices the exit of a program whose pipes a
    // child of its own keeps open.
    pollfd fds[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0}, {err_open ? err_pipe[0] : -1, POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    poll(fds, 2, static_cast<int>(std::min<long long>(left, out_open || err_open ? 20 : 5)));
  }
  if (exited) {
    (void)drain();  // what it wrote just before it exited
  } else {
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  close(out_pipe[0]);
  close(err_pipe[0]);
  failed.error = errors;

  if (!stopped.empty()) return Error(failed.reason = stopped);
  if (output.size() > limits.max_output) {
    return Error(failed.reason = "it wrote more than " + std::to_string(limits.max_output) + " bytes");
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return output;
  if (WIFEXITED(status)) return Error(failed.reason = "exit status " + std::to_string(WEXITSTATUS(status)));
  if (WIFSIGNALED(status)) return Error(failed.reason = std::string("signal: ") + strsignal(WTERMSIG(status)));
  return Error(failed.reason = "command failed");
}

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
