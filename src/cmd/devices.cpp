/*
 * Defines the command table row for devices; its handler passes the context to Commands::Devices,
 * returns that status unchanged and reads no arguments.
 */
#include "cmd/command.hpp"

namespace melko::cmd {

CommandEntry DevicesCommand() {
  return {
      .use = "devices",
      .aliases = {},
      .short_help = "Prints out devices",
      .long_help = "Prints out devices",
      .rule = ArgRule::Any,
      .kind = Kind::Control,
      .handler = [](const Invocation& in) -> Status { return in.commands.Devices(in.ctx); },
      .hands_over = true,
  };
}

}  // namespace melko::cmd
