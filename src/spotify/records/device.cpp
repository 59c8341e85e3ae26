/*
 * Reads playback devices from JSON and writes them in the shorter layout that the device file, the
 * device list and the status share. Both directions use the same key names, so a written device
 * can be read again.
 */
#include "spotify/records/device.hpp"

#include "spotify/records/json_encode.hpp"
#include "spotify/records/json_reader.hpp"

namespace melko::spotify {

void from_json(const nlohmann::json& j, Device& out) {
  const json_reader::ObjectReader r(j);
  r("id", out.id);
  r("is_active", out.is_active);
  r("is_private_session", out.is_private_session);
  r("is_restricted", out.is_restricted);
  r("name", out.name);
  r("supports_volume", out.supports_volume);
  r("type", out.type);
  r("volume_percent", out.volume_percent);
}

void from_json(const nlohmann::json& j, DeviceList& out) {
  const json_reader::ObjectReader r(j);
  r("devices", out.devices);
}

// is_private_session and supports_volume are not written. A device without an id comes back with
// the id "", so code that reads this form must test for an empty id as well as an absent one.
OrderedJson EncodeDevice(const Device& device) {
  OrderedJson out = OrderedJson::object();
  out["id"] = json_encode::TextOrEmpty(device.id);
  out["is_active"] = device.is_active;
  out["is_restricted"] = device.is_restricted;
  out["name"] = device.name;
  out["type"] = device.type;
  out["volume_percent"] = json_encode::NumberOrZero(device.volume_percent);
  return out;
}

OrderedJson EncodeDevices(const std::vector<Device>& devices) {
  // Starts as an array, since a default-made JSON value would be null when there are no devices.
  OrderedJson out = OrderedJson::array();
  for (const Device& device : devices) out.push_back(EncodeDevice(device));
  return out;
}

}  // namespace melko::spotify
