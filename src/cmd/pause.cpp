/*
 * Describes the pause command, whose handler passes straight to Pause; extra words are ignored,
 * and a nothing-to-do error still exits 0 under Kind::Control.
 */
#include "cmd/command.hpp"

namespace melko::cmd {

CommandEntry PauseCommand() {
  return {
      .use = "pause",
      .aliases = {"pa"},
      .short_help = "Pauses spotify",
      .long_help = "Pauses currently playing song on spotify",
      .rule = ArgRule::Any,
      .kind = Kind::Control,
      .handler = [](const Invocation& in) -> Status { return in.commands.Pause(in.ctx); },
      .hands_over = true,
  };
}

}  // namespace melko::cmd
