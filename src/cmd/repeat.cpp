/*
 * Describes the repeat command, which takes no mode: the handler calls Repeat with the context
 * alone, and any words given are ignored.
 */
#include "cmd/command.hpp"

namespace melko::cmd {

CommandEntry RepeatCommand() {
  return {
      .use = "repeat",
      .aliases = {},
      .short_help = "Toggles repeat",
      .long_help =
          "Switches between repeating your current context or not, spotifyd does not support single track loops",
      .rule = ArgRule::Any,
      .kind = Kind::Control,
      .handler = [](const Invocation& in) -> Status { return in.commands.Repeat(in.ctx); },
      .hands_over = true,
  };
}

}  // namespace melko::cmd
