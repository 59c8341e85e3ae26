// The follow mode's hold on standard output: it waits, and notices when the reader is gone.
#pragma once

#include "commands/now_state.hpp"

namespace melko::cmd {

// Hooks that sleep on standard output: the wait ends early, reporting false, once the reader
// of a pipe has closed it. A write to a closed pipe then fails instead of raising SIGPIPE.
commands::FollowHooks StdoutFollowHooks(bool moves_with_progress);

}  // namespace melko::cmd
