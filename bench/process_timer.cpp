// Times whole processes: runs a command many times and prints the median wall time and the
// peak resident memory of one run. Used by the start-up and status benchmarks.
//
//   process-timer RUNS -- COMMAND [ARGS...]
//   prints: median_us=<n> mean_us=<n> min_us=<n> max_rss_kb=<n>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
    std::fprintf(stderr, "usage: process-timer RUNS -- COMMAND [ARGS...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  char** command = argv + 3;
  std::vector<double> micros;
  long max_rss = 0;
  for (int i = 0; i < runs; ++i) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, command[0], &actions, nullptr, command, environ) != 0) {
      std::fprintf(stderr, "process-timer: cannot start %s\n", command[0]);
      return 1;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    max_rss = std::max(max_rss, usage.ru_maxrss);
  }
  std::sort(micros.begin(), micros.end());
  const double median = micros[micros.size() / 2];
  const double mean = std::accumulate(micros.begin(), micros.end(), 0.0) / static_cast<double>(micros.size());
  std::printf("median_us=%.0f mean_us=%.0f min_us=%.0f max_rss_kb=%ld\n", median, mean, micros.front(), max_rss);
  return 0;
}
