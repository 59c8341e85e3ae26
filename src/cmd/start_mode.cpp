#include "cmd/start_mode.hpp"

#include "base/files.hpp"
#include "tui/tui.hpp"

namespace melko::cmd {

Status StartInMode(const Invocation& in, const std::string& mode) {
  if (in.commands.ActiveDeviceExists(in.ctx)) return tui::StartTea(in.ctx, in.commands, mode);
  if (!PathExists(in.commands.MelkoFile("device.json"))) return tui::StartTea(in.ctx, in.commands, "devices");
  return tui::StartTea(in.ctx, in.commands, mode);
}

}  // namespace melko::cmd
