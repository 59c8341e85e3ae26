#include "cmd/command.hpp"
#include "cmd/radio_interrupt.hpp"

namespace melko::cmd {

CommandEntry RefillRadioCommand() {
  return {
      .use = "refillradio",
      .aliases = {"rr"},
      .short_help = "Refills the radio",
      .long_help =
          "Deletes all songs up to your position in the radio and adds that many songs to the end of the radio",
      .rule = ArgRule::Any,
      .kind = Kind::Report,
      .handler = [](const Invocation& in) -> Status {
        const RadioInterruptGuard interrupt;
        auto refilled = in.commands.RefillRadio(in.ctx);
        // Another radio operation is under way (a new radio, or a refill started by a timer):
        // this refill has nothing to add to it.
        if (!refilled && commands::IsRadioBusy(refilled.error())) {
          in.err << "refillradio: " << refilled.error().message() << "\n";
          return {};
        }
        return refilled;
      },
  };
}

}  // namespace melko::cmd
