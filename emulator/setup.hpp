// Setting up the emulator's world in one call, and plain views of it for assertions.
// The same records travel as JSON through the admin endpoints (from_json/to_json below).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace melko::emulator {

struct DeviceSetup {
  std::string id;  // empty: derived from the name (40 hex characters)
  std::string name = "Emulated Computer";
  std::string type = "Computer";
  bool is_active = false;
  bool is_private_session = false;
  bool is_restricted = false;  // accepts no Web API commands
  bool supports_volume = true;
  std::optional<int> volume_percent = 50;
};

struct PlaybackSetup {
  // The device that plays; empty: the active device, else the first one. It becomes active.
  std::string device_id;
  // spotify:album:<id>, spotify:playlist:<id>, spotify:artist:<id>, spotify:user:<id>:collection,
  // or "setup:playlist:<n>" for the n-th playlist (from 0) created by the same WorldSetup.
  // Empty: play `uris` without a context.
  std::string context_uri;
  // Given as the older form that names the owner, spotify:user:<owner>:playlist:<id>, which
  // the service still sends at times (playlist contexts only).
  bool legacy_context = false;
  // Used when context_uri is empty: track URIs, and also spotify:episode:<id> (a podcast
  // episode) or spotify:local:<artist>:<album>:<title>:<seconds> (a local file).
  std::vector<std::string> uris;
  int offset = 0;  // index of the playing track in the context or list
  int progress_ms = 0;
  bool is_playing = true;
  bool shuffle = false;
  std::string repeat = "off";      // off, track or context
  std::vector<std::string> queue;  // track URIs queued by the user
};

struct PlaylistSetup {
  std::string name = "Playlist";
  std::string description;
  int tracks = 0;                 // filled with this many distinct catalogue tracks
  std::vector<std::string> uris;  // track URIs appended after those
  std::string owner_id;           // empty: the current user; another owner makes it read-only
  bool is_public = false;
  bool collaborative = false;
  bool in_library = true;  // listed by GET me/playlists
};

// Every member is optional: what is absent stays as it was.
struct WorldSetup {
  std::optional<std::vector<DeviceSetup>> devices;  // replaces the device list
  bool clear_playback = false;                      // nothing plays afterwards
  std::optional<PlaybackSetup> playback;            // applied after everything else
  // Library sizes: the library becomes the first N entries of a fixed order of the catalogue.
  std::optional<int> saved_tracks;
  std::optional<int> saved_albums;
  std::optional<int> followed_artists;
  bool clear_playlists = false;  // forget the user's playlists before adding `playlists`
  std::vector<PlaylistSetup> playlists;
  std::optional<bool> premium;
};

struct SetupResult {
  std::vector<std::string> device_ids;    // of the devices set up, in order
  std::vector<std::string> playlist_ids;  // of the playlists created, in order
};

// What the player holds right now (progress computed at the moment of the call).
struct PlayerView {
  bool has_session = false;  // a device is active
  std::string device_id;
  std::string item_uri;     // empty when nothing is loaded
  std::string context_uri;  // empty without a context
  int context_index = -1;   // index of the item in the context, -1 when it came from the queue
  bool is_playing = false;
  std::int64_t progress_ms = 0;
  bool shuffle = false;
  std::string repeat = "off";
  std::vector<std::string> queue;  // track URIs still queued
  std::optional<int> volume_percent;
};

struct PlaylistView {
  std::string id;
  std::string name;
  std::string description;
  std::string owner_id;
  bool is_public = false;
  bool collaborative = false;
  std::string snapshot_id;
  std::vector<std::string> uris;  // item URIs in order
  bool in_library = false;
};

void to_json(nlohmann::json& j, const DeviceSetup& v);
void from_json(const nlohmann::json& j, DeviceSetup& v);
void to_json(nlohmann::json& j, const PlaybackSetup& v);
void from_json(const nlohmann::json& j, PlaybackSetup& v);
void to_json(nlohmann::json& j, const PlaylistSetup& v);
void from_json(const nlohmann::json& j, PlaylistSetup& v);
void to_json(nlohmann::json& j, const WorldSetup& v);
void from_json(const nlohmann::json& j, WorldSetup& v);
void to_json(nlohmann::json& j, const SetupResult& v);
void to_json(nlohmann::json& j, const PlayerView& v);
void to_json(nlohmann::json& j, const PlaylistView& v);

}  // namespace melko::emulator
