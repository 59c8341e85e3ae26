/*
 * Defines the command table row for like, alias l; its handler returns the status of
 * Commands::Like unchanged and reads no arguments.
 */
#include "cmd/command.hpp"

namespace melko::cmd {

CommandEntry LikeCommand() {
  return {
      .use = "like",
      .aliases = {"l"},
      .short_help = "Likes song",
      .long_help = "Likes song",
      .rule = ArgRule::Any,
      .kind = Kind::Control,
      .handler = [](const Invocation& in) -> Status { return in.commands.Like(in.ctx); },
      .hands_over = true,
  };
}

}  // namespace melko::cmd
