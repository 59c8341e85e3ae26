/*
 * Defines the command table row for login. Its handler calls Commands::Login without the context,
 * and the row does not set hands_over, so that field keeps the default of CommandEntry.
 */
#include "cmd/command.hpp"

namespace melko::cmd {

CommandEntry LoginCommand() {
  return {
      .use = "login",
      .aliases = {},
      .short_help = "Signs in to Spotify through the browser",
      .long_help =
          "Signs in to Spotify through the browser and stores the login, replacing the one stored.\n"
          "Other commands start this only from a terminal. When another melko is signing in\n"
          "already, it waits for that login instead.",
      .rule = ArgRule::Any,
      .kind = Kind::Stderr,
      .handler = [](const Invocation& in) -> Status { return in.commands.Login(); },
  };
}

}  // namespace melko::cmd
