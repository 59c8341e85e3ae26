// Ctrl-C (or SIGTERM, SIGHUP) during a radio command: the operation is asked to stop at its
// next safe point, so that it finishes or undoes the step under way, and the process then
// ends by the same signal, as the shell expects. A second signal ends it at once.
#pragma once

#include <csignal>

namespace melko::cmd {

class RadioInterruptGuard {
 public:
  RadioInterruptGuard();
  ~RadioInterruptGuard();  // restores the handlers; re-raises a signal that came meanwhile
  RadioInterruptGuard(const RadioInterruptGuard&) = delete;
  RadioInterruptGuard& operator=(const RadioInterruptGuard&) = delete;

 private:
  struct sigaction saved_[3];
};

}  // namespace melko::cmd
