/*
 * Describes the play command, which forwards to Play and ignores extra words. It precedes seek in
 * the command table, so the shared alias "s" means play.
 */
#include "cmd/command.hpp"

namespace melko::cmd {

CommandEntry PlayCommand() {
  return {
      .use = "play",
      .aliases = {"pl", "start", "s"},
      .short_help = "Plays spotify",
      .long_help = "Plays queued song on spotify, uses last used device and activates it if needed",
      .rule = ArgRule::Any,
      .kind = Kind::Control,
      .handler = [](const Invocation& in) -> Status { return in.commands.Play(in.ctx); },
      .hands_over = true,
  };
}

}  // namespace melko::cmd
