/*
 * Builds the entry, also reachable as "t", that forwards to Commands::TogglePlay. As it is marked
 * hands_over, ServeRequest accepts it from a shell.
 */
#include "cmd/command.hpp"

namespace melko::cmd {

CommandEntry TogglePlayCommand() {
  return {
      .use = "toggleplay",
      .aliases = {"t"},
      .short_help = "Toggles the play state of spotify",
      .long_help = "If you are playing a song it will pause and if a song is paused it will play",
      .rule = ArgRule::Any,
      .kind = Kind::Control,
      .handler = [](const Invocation& in) -> Status { return in.commands.TogglePlay(in.ctx); },
      .hands_over = true,
  };
}

}  // namespace melko::cmd
