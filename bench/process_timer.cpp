// Times whole processes: runs a command many times and prints the median wall time, the median
// CPU time (user and system, all threads) and the peak resident memory of one run. Used by the
// start-up, status and everyday benchmarks.
//
//   process-timer RUNS [--reset FILE] -- COMMAND [ARGS...]
//   prints: median_us=<n> mean_us=<n> min_us=<n> max_rss_kb=<n> cpu_us=<n>
//   --reset FILE removes FILE before every run (a cache that must miss).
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
  const char* reset = nullptr;
  int dashes = 2;
  if (argc > 3 && std::strcmp(argv[2], "--reset") == 0) {
    reset = argv[3];
    dashes = 4;
  }
  if (argc < dashes + 2 || std::strcmp(argv[dashes], "--") != 0) {
    std::fprintf(stderr, "usage: process-timer RUNS [--reset FILE] -- COMMAND [ARGS...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  char** command = argv + dashes + 1;
  std::vector<double> micros;
  std::vector<double> cpu;
  long max_rss = 0;
  for (int i = 0; i < runs; ++i) {
    if (reset != nullptr) unlink(reset);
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
    const auto micros_of = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec);
    };
    cpu.push_back(micros_of(usage.ru_utime) + micros_of(usage.ru_stime));
  }
  std::sort(micros.begin(), micros.end());
  const double median = micros[micros.size() / 2];
  const double mean = std::accumulate(micros.begin(), micros.end(), 0.0) / static_cast<double>(micros.size());
  std::sort(cpu.begin(), cpu.end());
  std::printf("median_us=%.0f mean_us=%.0f min_us=%.0f max_rss_kb=%ld cpu_us=%.0f\n", median, mean, micros.front(),
              max_rss, cpu[cpu.size() / 2]);
  return 0;
}
