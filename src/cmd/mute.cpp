/*
 * Defines the command table row for mute. Its handler sets the volume to 0 and does not record the
 * level it replaces.
 */
#include "cmd/command.hpp"

namespace melko::cmd {

CommandEntry MuteCommand() {
  return {
      .use = "mute",
      .aliases = {},
      .short_help = "Mutes playback",
      .long_help = "Mutes the spotify device, playback will continue",
      .rule = ArgRule::Any,
      .kind = Kind::Report,
      .handler = [](const Invocation& in) -> Status { return in.commands.SetVolume(in.ctx, 0); },
      .hands_over = true,
  };
}

}  // namespace melko::cmd
