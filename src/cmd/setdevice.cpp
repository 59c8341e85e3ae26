/*
 * Builds the entry that opens the terminal interface straight in its "devices" mode, calling
 * StartTea itself rather than StartInMode, so no remembered device is looked for first.
 */
#include "cmd/command.hpp"
#include "tui/tui.hpp"

namespace melko::cmd {

CommandEntry SetDeviceCommand() {
  return {
      .use = "setdevice",
      .aliases = {},
      .short_help = "Shows a tui to pick the active device",
      .long_help = "Allows setting or changing the active spotify device, shown in a tui",
      .rule = ArgRule::Any,
      .kind = Kind::Control,
      .handler = [](const Invocation& in) -> Status { return tui::StartTea(in.ctx, in.commands, "devices"); },
      .serves_controls = [](const FlagValues&) { return true; },
  };
}

}  // namespace melko::cmd
