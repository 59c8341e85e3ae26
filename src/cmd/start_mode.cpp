#include "cmd/start_mode.hpp"

#include "base/env.hpp"
#include "base/files.hpp"
#include "config/values.hpp"
#include "tui/tui.hpp"

namespace melko::cmd {

Status StartInMode(const Invocation& in, const std::string& mode) {
  if (in.commands.ActiveDeviceExists(in.ctx)) return tui::StartTea(in.ctx, in.commands, mode);
  const std::string device_file = config::MelkoPath(config::UserConfigDir(ProcessEnvironment()), "device.json");
  if (!PathExists(device_file)) return tui::StartTea(in.ctx, in.commands, "devices");
  return tui::StartTea(in.ctx, in.commands, mode);
}

}  // namespace melko::cmd
