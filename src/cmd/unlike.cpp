/*
 * Builds the entry, also reachable as "u", that forwards to Commands::Unlike and may be run for a
 * shell by ServeRequest.
 */
#include "cmd/command.hpp"

namespace melko::cmd {

CommandEntry UnlikeCommand() {
  return {
      .use = "unlike",
      .aliases = {"u"},
      .short_help = "Unlikes song",
      .long_help = "Unlikes song",
      .rule = ArgRule::Any,
      .kind = Kind::Control,
      .handler = [](const Invocation& in) -> Status { return in.commands.Unlike(in.ctx); },
      .hands_over = true,
  };
}

}  // namespace melko::cmd
