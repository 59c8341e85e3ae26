/*
 * Describes the playurl command. ArgRule::ExactlyOne is checked before the handler, so PlayUrl
 * receives a list holding one word, and other counts fail with usage.
 */
#include "cmd/command.hpp"

namespace melko::cmd {

CommandEntry PlayUrlCommand() {
  return {
      .use = "playurl",
      .aliases = {},
      .short_help = "Plays song from provided url",
      .long_help = "Plays song from provided url",
      .rule = ArgRule::ExactlyOne,
      .kind = Kind::Control,
      .handler = [](const Invocation& in) -> Status { return in.commands.PlayUrl(in.ctx, in.args); },
      .hands_over = true,
  };
}

}  // namespace melko::cmd
