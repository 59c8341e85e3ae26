#include "cmd/command.hpp"

namespace melko::cmd {

CommandEntry RadioCommand() {
  return {
      .use = "radio",
      .aliases = {"r"},
      .short_help = "Starts radio",
      .long_help = "Starts radio",
      .rule = ArgRule::Any,
      .kind = Kind::Report,
      .handler = [](const Invocation& in) -> Status { return in.commands.Radio(in.ctx); },
  };
}

}  // namespace melko::cmd
