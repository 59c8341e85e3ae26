// Playback devices and the device list answer.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/json_writer.hpp"

namespace melko::spotify {

// A device. id is null for some restricted devices and volume_percent for devices without
// volume control; melko's device file may hold nothing but an id.
struct Device {
  static constexpr std::string_view kJsonName = "device";
  std::optional<std::string> id;
  bool is_active = false;
  std::optional<bool> is_private_session;
  bool is_restricted = false;
  std::string name;
  std::optional<bool> supports_volume;
  std::string type;
  std::optional<int> volume_percent;
};

// The answer of GET me/player/devices.
struct DeviceList {
  static constexpr std::string_view kJsonName = "device_list";
  std::vector<Device> devices;
};

void from_json(const nlohmann::json& j, Device& out);
void from_json(const nlohmann::json& j, DeviceList& out);

// Device as id, is_active, is_restricted, name, type, volume_percent (the device file, the
// device list and the status layout); absent id as "", absent volume as 0.
OrderedJson EncodeDevice(const Device& device);
// A JSON array of EncodeDevice objects; an empty list gives [].
OrderedJson EncodeDevices(const std::vector<Device>& devices);

}  // namespace melko::spotify
