// Devices: listing them, remembering the one the user picked, and transferring playback to it.
#include "base/files.hpp"
#include "base/json_writer.hpp"
#include "commands/commands.hpp"
#include "spotify/player.hpp"
#include "spotify/records/decode.hpp"

namespace melko::commands {

// Prints the devices, saves the picked one as device.json and moves playback to it. SetDevice
// writes the file and activateDevice reads it back, so the file is the only link between them and
// the write must come first. This helper recognises an error by its message text alone, so a
// change in that wording makes it return false.
bool isNoActiveError(const Error& err) { return err.message().find("No active device found") != std::string::npos; }

melko::Status PrintDevices(std::ostream& out, const std::vector<spotify::Device>& devices) {
  auto text = WriteJson(spotify::EncodeDevices(devices), JsonLayout::Indented);
  if (!text) return text.error();
  out << *text << "\n";
  out.flush();
  return {};
}

melko::Status Commands::Devices(gctx::Context& ctx) {
  auto devices = spotify::PlayerDevices(Client(), ctx);
  if (!devices) return devices.error();
  return PrintDevices(out_, *devices);
}

// A failed request also gives false, so false does not prove that no device is active.
bool Commands::ActiveDeviceExists(gctx::Context& ctx) {
  auto devices = spotify::PlayerDevices(Client(), ctx);
  if (!devices) return false;
  for (const auto& d : *devices) {
    if (d.is_active) return true;
  }
  return false;
}

melko::Status Commands::SetDevice(gctx::Context& ctx, const spotify::Device& device) {
  auto text = WriteJson(spotify::EncodeDevice(device), JsonLayout::Indented);
  if (!text) return text.error();
  // The file stays in place when the transfer below fails, so a later activateDevice can try the
  // same device again.
  if (auto written = WriteFileAtomic(MelkoFile("device.json"), *text, 0644); !written) return written.error();
  auto activated = activateDevice(ctx);
  if (!activated) return activated.error();
  return {};
}

Result<std::string> Commands::activateDevice(gctx::Context& ctx) {
  const std::string path = MelkoFile("device.json");
  if (!PathExists(path)) {
    out_ << "YOU MUST RUN melko setdevice FIRST\n";
    out_.flush();
    return Error("no playback device is saved: run melko setdevice to pick one");
  }
  auto text = ReadFile(path);
  if (!text) return text.error();
  auto device = spotify::DecodeText<spotify::Device>(*text);
  if (!device) return Error(path + ": " + device.error().message());
  // The transfer addresses the device by id, so a record without one stops here, before any
  // request.
  if (!device->id || device->id->empty()) return Error(path + ": the saved device has no id");
  if (auto moved = spotify::TransferPlayback(Client(), ctx, *device->id, true); !moved) return moved.error();
  return *device->id;
}

}  // namespace melko::commands
