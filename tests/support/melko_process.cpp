/*
 * Gives tests a throwaway directory tree laid out as a melko home, and ways to run a program and
 * collect its output and exit code. MelkoHome::Run and RunTracingLibraries prepare arguments and
 * environment and hand over to RunProcess, which uses pipes and keeps the two output streams
 * apart. RunInTerminal does the same job on a pseudo-terminal with a time limit. In each case the
 * environment passed in is the child's whole environment, not an addition to that of the test.
 */
#include "support/melko_process.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace melko::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "melko-test-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the path is
  // taken only afterwards.
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The overload with an error code is used because an exception leaving a destructor would end
  // the test program.
  std::filesystem::remove_all(path_, ec);
}

// Creates missing parent directories and replaces an existing file. The stream is a temporary, so
// the content is flushed and closed before the method returns.
void TempDir::Write(const std::string& relative, const std::string& content) const {
  const std::filesystem::path p = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

// A file that cannot be opened reads as empty text. Use Exists to tell a missing file from an
// empty one.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TempDir::Read(const std::string& relative) const {
  return FileText((std::filesystem::path(path_) / relative).string());
}

bool TempDir::Exists(const std::string& relative) const {
  return std::filesystem::exists(std::filesystem::path(path_) / relative);
}

MelkoHome::MelkoHome() {
  std::filesystem::create_directories(MelkoDir());
  std::filesystem::create_directories(TmpDir());
}

void MelkoHome::WriteConfig(const std::string& yaml) const { dir_.Write("config/melko/client.yml", yaml); }

// Only these five variables reach the program, so the home and settings of whoever runs the tests
// stay out of it. PATH is taken over so that programs can still be found.
std::map<std::string, std::string> MelkoHome::Environment() const {
  const char* path = std::getenv("PATH");
  return {
      {"PATH", path != nullptr ? path : "/usr/bin:/bin"},
      {"HOME", root()},
      {"XDG_CONFIG_HOME", ConfigDir()},
      {"TMPDIR", TmpDir()},
      {"LANG", "C.UTF-8"},
  };
}

ProcessResult MelkoHome::Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& extra,
                             const std::string& program) const {
  auto env = Environment();
  // Entries in extra win over the defaults of the same name.
  for (const auto& [k, v] : extra) env[k] = v;
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, env);
}

// Feeds the input, closes the child's stdin, collects both outputs until they end and then reaps
// the child. There is no time limit, so the call lasts as long as something holds the output pipes
// open.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                         const std::string& input) {
  int in_pipe[2];
  int out_pipe[2];
  int err_pipe[2];
  // Close-on-exec keeps the parent's pipe ends out of the child. The copies made by dup2 on 0, 1
  // and 2 do not carry the flag and so survive the exec.
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);

  std::vector<std::string> env_strings;
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  // The pointers lead into env_strings, so that vector must be complete before this loop and stay
  // untouched until the spawn. The same holds for args and cargv.
  std::vector<char*> cenv;
  for (auto& s : env_strings) cenv.push_back(s.data());
  cenv.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> cargv;
  for (auto& a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copies of these ends. If the parent kept the write ends open, the reads
  // below would never see the end of the output.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (rc != 0) throw std::runtime_error("spawn failed: " + argv[0]);
  if (!input.empty()) {
    [[maybe_unused]] auto n = write(in_pipe[1], input.data(), input.size());
  }
  // Closed even without input, so a program that reads stdin gets end of file instead of waiting.
  close(in_pipe[1]);

  ProcessResult result;
  // Both outputs are watched together, because a child that fills one pipe while the parent waits
  // on the other would block for good.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  char buf[8192];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A hangup counts as ready too: at the end of the output poll may report it without POLLIN,
      // and the read that follows then returns 0 and closes this side.
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so the finished stream drops out while the other goes
        // on.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal is reported the way shells do it, as 128 plus the signal number: SIGKILL, 9,
  // gives 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Binding to port 0 lets the kernel pick an unused loopback port, and getsockname then reads which
// one it was. The socket is closed again so that the caller can bind the port itself.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// The child's stdin, stdout and stderr are all the one terminal, so everything it prints lands in
// out, and err stays empty.
ProcessResult RunInTerminal(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                            std::chrono::seconds timeout) {
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  std::vector<char*> cenv;
  for (auto& s : env_strings) cenv.push_back(s.data());
  cenv.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> cargv;
  for (auto& a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    execvpe(cargv[0], cargv.data(), cenv.data());
    // Reached only when the exec failed; 127 is the shell's code for a command not found. _exit
    // keeps the forked copy from running the test program's exit handlers or flushing its buffers
    // a second time.
    _exit(127);
  }
  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char buf[8192];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The time left is worked out anew each round, so a program that keeps printing cannot stretch
    // the limit. After the kill the exit code comes out as 137.
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    pollfd fd{master, POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A poll that timed out goes back to the top, where the deadline check ends the loop.
    if (ready <= 0) continue;
    const ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
      result.out.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program and its children closed the terminal
    }
  }
  close(master);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

const std::vector<std::vector<std::string>>& QuickCommands() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<std::vector<std::string>> commands = {
      {"status"}, {"status", "--format", "waybar"}, {"nowplaying", "--format", "{title}"}, {"--help"}};
  return commands;
}

// With LD_DEBUG=libs the glibc loader reports its library searches on stderr, so the trace ends up
// in the err of the result. The environment is taken by value, which leaves the caller's map
// unchanged.
ProcessResult RunTracingLibraries(const std::vector<std::string>& args, std::map<std::string, std::string> env) {
  env["LD_DEBUG"] = "libs";
  std::vector<std::string> argv{MELKO_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, env);
}

}  // namespace melko::testing
