/*
 * Defines the command table row for next, which skips one track or the number given.
 */
#include "cmd/command.hpp"

namespace melko::cmd {

CommandEntry NextCommand() {
  return {
      .use = "next {amount}",
      .aliases = {"n", "skip"},
      .short_help = "Skip to next song or skip the specified number of tracks",
      .long_help = "Skip to next song or skip the specified number of tracks",
      .rule = ArgRule::AtMostOne,
      .kind = Kind::Control,
      .handler = [](const Invocation& in) -> Status {
        int amount = 1;
        // Without an argument the amount stays 1; "next 3" passes 3. A parse error returns before
        // Next is called.
        if (!in.args.empty()) {
          auto parsed = ParseDecimal(in.args[0]);
          if (!parsed) return parsed.error();
          amount = *parsed;
        }
        return in.commands.Next(in.ctx, amount);
      },
      .hands_over = true,
  };
}

}  // namespace melko::cmd
