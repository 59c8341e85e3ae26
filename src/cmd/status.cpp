#include "cmd/command.hpp"

namespace melko::cmd {

CommandEntry StatusCommand() {
  return {
      .use = "status",
      .aliases = {},
      .short_help = "Returns player status in json",
      .long_help = "Returns all player status in json, useful for scripting",
      .rule = ArgRule::Any,
      .kind = Kind::Silent,
      .handler = [](const Invocation& in) -> Status { return in.commands.Status(in.ctx); },
  };
}

}  // namespace melko::cmd
