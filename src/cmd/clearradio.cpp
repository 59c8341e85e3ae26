/*
 * Builds the table row for clearradio, whose handler passes the context on to ClearRadio and
 * ignores arguments.
 */
#include "cmd/command.hpp"
#include "cmd/radio_interrupt.hpp"

namespace melko::cmd {

CommandEntry ClearRadioCommand() {
  return {
      .use = "clearradio",
      .aliases = {},
      .short_help = "Wipes the radio playlist and creates an empty one",
      .long_help = "Wipes the radio playlist and creates an empty one, mostly for debugging or if something goes wrong",
      .rule = ArgRule::Any,
      .kind = Kind::Stderr,
      .handler = [](const Invocation& in) -> Status {
        // Named so that it lives until ClearRadio has returned; an unnamed temporary would end
        // before the call.
        const RadioInterruptGuard interrupt;
        return in.commands.ClearRadio(in.ctx);
      },
  };
}

}  // namespace melko::cmd
