// Operations that later versions of melko build. Each fails with one clear text, so that
// no command pretends to work.
#include "commands/commands.hpp"

namespace melko::commands {

melko::Status Commands::Status(gctx::Context&) { return NotBuiltYet("status"); }
Result<std::string> Commands::FormatState(const spotify::PlaybackState&) { return NotBuiltYet("status"); }
melko::Status Commands::NowPlaying(gctx::Context&) { return NotBuiltYet("nowplaying"); }
melko::Status Commands::PrintPlaying(const spotify::CurrentlyPlaying&) { return NotBuiltYet("nowplaying"); }
Result<std::string> Commands::Link(gctx::Context&) { return NotBuiltYet("link"); }
Result<std::string> Commands::LinkContext(gctx::Context&) { return NotBuiltYet("linkcontext"); }
}  // namespace melko::commands
