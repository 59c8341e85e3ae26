#include "cmd/command.hpp"

namespace melko::cmd {

CommandEntry RefillRadioCommand() {
  return {
      .use = "refillradio",
      .aliases = {"rr"},
      .short_help = "Refills the radio",
      .long_help = "Deletes all songs up to your position in the radio and adds that many songs to the end of the radio",
      .rule = ArgRule::Any,
      .kind = Kind::Report,
      .handler = [](const Invocation& in) -> Status { return in.commands.RefillRadio(in.ctx); },
  };
}

}  // namespace melko::cmd
