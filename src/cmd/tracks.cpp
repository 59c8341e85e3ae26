/*
 * Builds the entry that opens the interface on the saved tracks. Going through StartInMode, it
 * also has the interface check for a device when none is remembered.
 */
#include "cmd/start_mode.hpp"

namespace melko::cmd {

CommandEntry TracksCommand() {
  return {
      .use = "tracks",
      .aliases = {},
      .short_help = "Opens saved tracks",
      .long_help = "Uses TUI to open a list of saved tracks",
      .rule = ArgRule::Any,
      .kind = Kind::Report,
      .handler = [](const Invocation& in) -> Status { return StartInMode(in, "tracks"); },
      .serves_controls = [](const FlagValues&) { return true; },
  };
}

}  // namespace melko::cmd
