#include "cmd/start_mode.hpp"

#include "base/files.hpp"
#include "tui/tui.hpp"

namespace melko::cmd {

Status StartInMode(const Invocation& in, const std::string& mode) {
  // With a remembered device the start mode stays whatever is active; without one the interface asks in
  // the background, so that a slow service never holds its first frame back.
  const bool remembered = PathExists(in.commands.MelkoFile("device.json"));
  return tui::StartTea(in.ctx, in.commands, mode, !remembered);
}

}  // namespace melko::cmd
