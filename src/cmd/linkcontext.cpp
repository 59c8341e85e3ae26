/*
 * Defines the command table row for linkcontext. As with link, an error is returned before any
 * output, and the url goes to in.out with no line break added.
 */
#include "cmd/command.hpp"

namespace melko::cmd {

CommandEntry LinkContextCommand() {
  return {
      .use = "linkcontext",
      .aliases = {"lc"},
      .short_help = "Get url to current context (album, playlist)",
      .long_help = "Get url to current context (album, playlist)",
      .rule = ArgRule::Any,
      .kind = Kind::Own,
      .handler = [](const Invocation& in) -> Status {
        auto link = in.commands.LinkContext(in.ctx);
        if (!link) return link.error();
        in.out << *link;
        return {};
      },
      .hands_over = true,
  };
}

}  // namespace melko::cmd
