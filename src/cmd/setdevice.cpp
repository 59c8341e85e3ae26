#include "cmd/command.hpp"
#include "tui/tui.hpp"

namespace melko::cmd {

CommandEntry SetDeviceCommand() {
  return {
      .use = "setdevice",
      .aliases = {},
      .short_help = "Shows tui to pick active device",
      .long_help = "Allows setting or changing the active spotify device, shown in a tui",
      .rule = ArgRule::Any,
      .kind = Kind::Control,
      .handler = [](const Invocation& in) -> Status { return tui::StartTea(in.ctx, in.commands, "devices"); },
  };
}

}  // namespace melko::cmd
