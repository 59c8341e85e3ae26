/*
 * Describes the previous command, a direct call to Previous that ignores its arguments. "melko b"
 * lands here, while in "melko seek b" the b remains an argument of seek.
 */
#include "cmd/command.hpp"

namespace melko::cmd {

CommandEntry PreviousCommand() {
  return {
      .use = "previous",
      .aliases = {"b", "prev", "back"},
      .short_help = "Goes to previous song",
      .long_help =
          "If a song is playing it will start over; if close to the beginning of the song it will go to the previous "
          "song",
      .rule = ArgRule::Any,
      .kind = Kind::Control,
      .handler = [](const Invocation& in) -> Status { return in.commands.Previous(in.ctx); },
      .hands_over = true,
  };
}

}  // namespace melko::cmd
