// Operations that later versions of melko build. Each fails with one clear text, so that
// no command pretends to work.
#include "commands/commands.hpp"
#include "spotify/client.hpp"

namespace melko::commands {

melko::Status Commands::Devices(gctx::Context&) { return NotBuiltYet("devices"); }
bool Commands::ActiveDeviceExists(gctx::Context&) { return false; }
melko::Status Commands::Play(gctx::Context&) { return NotBuiltYet("play"); }
melko::Status Commands::Pause(gctx::Context&) { return NotBuiltYet("pause"); }
melko::Status Commands::TogglePlay(gctx::Context&) { return NotBuiltYet("toggleplay"); }
melko::Status Commands::Next(gctx::Context&, int) { return NotBuiltYet("next"); }
melko::Status Commands::Previous(gctx::Context&) { return NotBuiltYet("previous"); }
melko::Status Commands::Seek(gctx::Context&, bool) { return NotBuiltYet("seek"); }
melko::Status Commands::SetPosition(gctx::Context&, int) { return NotBuiltYet("seek"); }
melko::Status Commands::SetVolume(gctx::Context&, int) { return NotBuiltYet("volume"); }
melko::Status Commands::ChangeVolume(gctx::Context&, int) { return NotBuiltYet("volume"); }
melko::Status Commands::Shuffle(gctx::Context&) { return NotBuiltYet("shuffle"); }
melko::Status Commands::Repeat(gctx::Context&) { return NotBuiltYet("repeat"); }
melko::Status Commands::Like(gctx::Context&) { return NotBuiltYet("like"); }
melko::Status Commands::Unlike(gctx::Context&) { return NotBuiltYet("unlike"); }
melko::Status Commands::PlayUrl(gctx::Context&, const std::vector<std::string>&) { return NotBuiltYet("playurl"); }
melko::Status Commands::Status(gctx::Context&) { return NotBuiltYet("status"); }
melko::Status Commands::NowPlaying(gctx::Context&) { return NotBuiltYet("nowplaying"); }
Result<std::string> Commands::Link(gctx::Context&) { return NotBuiltYet("link"); }
Result<std::string> Commands::LinkContext(gctx::Context&) { return NotBuiltYet("linkcontext"); }
melko::Status Commands::Radio(gctx::Context&) { return NotBuiltYet("radio"); }
melko::Status Commands::RefillRadio(gctx::Context&) { return NotBuiltYet("refillradio"); }
melko::Status Commands::ClearRadio(gctx::Context&) { return NotBuiltYet("clearradio"); }

}  // namespace melko::commands
