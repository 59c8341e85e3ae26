#include "cmd/command.hpp"

namespace melko::cmd {

CommandEntry NowPlayingCommand() {
  return {
      .use = "nowplaying",
      .aliases = {"now"},
      .short_help = "Shows song and artist of currently playing song",
      .long_help = "Shows song and artist of currently playing song, useful for scripting",
      .rule = ArgRule::Any,
      .kind = Kind::Silent,
      .handler = [](const Invocation& in) -> Status { return in.commands.NowPlaying(in.ctx); },
  };
}

}  // namespace melko::cmd
