/*
 * Describes the radio command, which runs Radio under a signal guard.
 */
#include "cmd/command.hpp"
#include "cmd/radio_interrupt.hpp"

namespace melko::cmd {

CommandEntry RadioCommand() {
  return {
      .use = "radio",
      .aliases = {"r"},
      .short_help = "Starts radio",
      .long_help = "Starts radio",
      .rule = ArgRule::Any,
      .kind = Kind::Report,
      .handler = [](const Invocation& in) -> Status {
        // Must be a named local: it outlives the Radio call, and a caught signal is raised again
        // before the status reaches root.cpp.
        const RadioInterruptGuard interrupt;
        return in.commands.Radio(in.ctx);
      },
  };
}

}  // namespace melko::cmd
