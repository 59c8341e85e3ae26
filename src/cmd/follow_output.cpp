#include "cmd/follow_output.hpp"

#include <poll.h>
#include <unistd.h>

#include <csignal>

namespace melko::cmd {

commands::FollowHooks StdoutFollowHooks(bool moves_with_progress) {
  std::signal(SIGPIPE, SIG_IGN);
  return {
      .wait =
          [](std::chrono::milliseconds d) {
            // No events asked for: poll reports only an error or hang-up on the descriptor,
            // which for a pipe means that its reader went away.
            pollfd out{.fd = STDOUT_FILENO, .events = 0, .revents = 0};
            const int ready = ::poll(&out, 1, static_cast<int>(d.count()));
            return !(ready > 0 && (out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0);
          },
      .moves_with_progress = moves_with_progress,
  };
}

}  // namespace melko::cmd
