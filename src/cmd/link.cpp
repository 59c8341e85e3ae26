/*
 * Defines the command table row for link. Its handler returns a failed lookup's error before
 * anything is written, and otherwise writes the link without adding a line break.
 */
#include "cmd/command.hpp"

namespace melko::cmd {

CommandEntry LinkCommand() {
  return {
      .use = "link",
      .aliases = {"yy"},
      .short_help = "Print link to currently playing song",
      .long_help = "Print link to currently playing song",
      .rule = ArgRule::Any,
      .kind = Kind::Own,
      .handler = [](const Invocation& in) -> Status {
        auto link = in.commands.Link(in.ctx);
        if (!link) return link.error();
        in.out << *link;
        return {};
      },
      .hands_over = true,
  };
}

}  // namespace melko::cmd
