// What trying the hand-over costs a shell command when no resident answers, in process: the
// command table's look-up, the environment it sends, the working directory and the socket's
// connect, without the rest of the command. The process environment decides the case
// (XDG_RUNTIME_DIR at a folder with no socket, or with a stale socket file).
//
//   handoff-probe RUNS -- COMMAND [ARGS...]
//   prints: first_ns=<n> median_ns=<n> min_ns=<n>   (first: the one call a real run makes, cold)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cmd/hand_over.hpp"
#include "cmd/root.hpp"

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
    std::fprintf(stderr, "usage: handoff-probe RUNS -- COMMAND [ARGS...]\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  const std::vector<std::string> args(argv + 3, argv + argc);
  const melko::Environment env = melko::ProcessEnvironment();
  (void)melko::cmd::CommandTable();  // built once per process, for the run as much as for the probe
  std::ostringstream out;
  std::ostringstream err;
  std::vector<double> ns;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const auto served = melko::cmd::HandOverToResident(args, env, out, err);
    const auto took = std::chrono::steady_clock::now() - start;
    if (served) {
      std::fprintf(stderr, "handoff-probe: a resident answered; run it where none does\n");
      return 1;
    }
    ns.push_back(static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count()));
  }
  const double first = ns.front();
  std::sort(ns.begin(), ns.end());
  std::printf("first_ns=%.0f median_ns=%.0f min_ns=%.0f\n", first, ns[ns.size() / 2], ns.front());
  return 0;
}
