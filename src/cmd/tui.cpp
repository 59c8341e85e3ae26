/*
 * Builds the entry that opens the interface on its main menu. ServeRequest also passes the name
 * "tui" to Run beside the shell's arguments, so renaming it affects both places.
 */
#include "cmd/start_mode.hpp"

namespace melko::cmd {

CommandEntry TuiCommand() {
  return {
      .use = "tui",
      .aliases = {},
      .short_help = "Default command, launches the main menu",
      .long_help = "Default command. This is what will run if no other commands are present. Shows the main menu.",
      .rule = ArgRule::Any,
      .kind = Kind::Report,
      .handler = [](const Invocation& in) -> Status { return StartInMode(in, "main"); },
      .serves_controls = [](const FlagValues&) { return true; },
  };
}

}  // namespace melko::cmd
