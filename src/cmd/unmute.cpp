/*
 * Builds the entry that unmutes by setting the volume to 100 percent. No earlier level is looked
 * up or restored.
 */
#include "cmd/command.hpp"

namespace melko::cmd {

CommandEntry UnmuteCommand() {
  return {
      .use = "unmute",
      .aliases = {},
      .short_help = "Unmutes playback",
      .long_help = "Unmutes the spotify device, playback will continue",
      .rule = ArgRule::Any,
      .kind = Kind::Report,
      .handler = [](const Invocation& in) -> Status { return in.commands.SetVolume(in.ctx, 100); },
      .hands_over = true,
  };
}

}  // namespace melko::cmd
