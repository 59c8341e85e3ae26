/*
 * Routes three signals to one handler while a guard lives. Handler and destructor share `caught`,
 * which keeps the latest signal number and is not reset.
 */
#include "cmd/radio_interrupt.hpp"

#include <atomic>
#include <cstdio>
#include <iostream>

#include "commands/commands.hpp"

namespace melko::cmd {
namespace {

constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

void OnSignal(int sig) {
  // The exchange returns 0 only for the first signal; a later one of any of the three kinds takes
  // the branch that ends the process.
  if (caught.exchange(sig) != 0) {
    std::signal(sig, SIG_DFL);  // asked twice: stop now
    std::raise(sig);
    return;
  }
  commands::InterruptRadio();
}

}  // namespace

RadioInterruptGuard::RadioInterruptGuard() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls that can restart do so, rather than failing with EINTR midway through
  // a step.
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &saved_[i]);
}

RadioInterruptGuard::~RadioInterruptGuard() {
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &saved_[i], nullptr);
  if (const int sig = caught.load(); sig != 0) {
    // Death by signal skips the normal exit flush, so buffered output must go out first.
    std::cout.flush();
    std::cerr.flush();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
}

}  // namespace melko::cmd
