/*
 * Builds the entry for toggling shuffle, a plain forward to Commands::Shuffle. Its hands_over mark
 * is what ServeRequest demands before running it for a shell.
 */
#include "cmd/command.hpp"

namespace melko::cmd {

CommandEntry ShuffleCommand() {
  return {
      .use = "shuffle",
      .aliases = {},
      .short_help = "Toggles shuffle",
      .long_help = "Enables shuffle if it is currently disabled or disables it if it is currently active",
      .rule = ArgRule::Any,
      .kind = Kind::Control,
      .handler = [](const Invocation& in) -> Status { return in.commands.Shuffle(in.ctx); },
      .hands_over = true,
  };
}

}  // namespace melko::cmd
