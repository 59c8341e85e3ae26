/*
 * Converts the setup records and the views to JSON, and reads the setup records back, through the
 * to_json and from_json functions that nlohmann's library finds by argument type. Readers go
 * through two helpers that leave a field alone when its key is absent, so a partial object keeps
 * whatever the target struct already held. A WorldSetup nests the other setup records, whose own
 * functions run inside its conversions. Unknown keys are ignored.
 */
#include "emulator/setup.hpp"

namespace melko::emulator {
namespace {

// Reads `key` into `out` when present; a member of the wrong type throws nlohmann's type_error.
template <class T>
void Read(const nlohmann::json& j, const char* key, T& out) {
  // Null counts as absent here: {"name": null} read into a fresh DeviceSetup keeps "Emulated
  // Computer".
  const auto it = j.find(key);
  if (it != j.end() && !it->is_null()) out = it->get<T>();
}

// Unlike Read, null has a meaning of its own and empties the optional. For volume_percent in a
// fresh DeviceSetup, an absent key keeps 50, null gives no volume and 30 gives 30.
template <class T>
void ReadOptional(const nlohmann::json& j, const char* key, std::optional<T>& out) {
  const auto it = j.find(key);
  if (it == j.end()) return;
  if (it->is_null()) {
    out.reset();
  } else {
    out = it->get<T>();
  }
}

}  // namespace

void to_json(nlohmann::json& j, const DeviceSetup& v) {
  // A missing volume is written as null, not left out, because an absent key would read back as
  // the default 50. The braces become an object only while every entry is a pair that starts with
  // a string.
  j = {{"id", v.id},
       {"name", v.name},
       {"type", v.type},
       {"is_active", v.is_active},
       {"is_private_session", v.is_private_session},
       {"is_restricted", v.is_restricted},
       {"supports_volume", v.supports_volume},
       {"volume_percent", v.volume_percent ? nlohmann::json(*v.volume_percent) : nlohmann::json(nullptr)}};
}

void from_json(const nlohmann::json& j, DeviceSetup& v) {
  Read(j, "id", v.id);
  Read(j, "name", v.name);
  Read(j, "type", v.type);
  Read(j, "is_active", v.is_active);
  Read(j, "is_private_session", v.is_private_session);
  Read(j, "is_restricted", v.is_restricted);
  Read(j, "supports_volume", v.supports_volume);
  ReadOptional(j, "volume_percent", v.volume_percent);
}

void to_json(nlohmann::json& j, const PlaybackSetup& v) {
  j = {{"device_id", v.device_id},
       {"context_uri", v.context_uri},
       {"legacy_context", v.legacy_context},
       {"uris", v.uris},
       {"offset", v.offset},
       {"progress_ms", v.progress_ms},
       {"is_playing", v.is_playing},
       {"shuffle", v.shuffle},
       {"repeat", v.repeat},
       {"queue", v.queue}};
}

void from_json(const nlohmann::json& j, PlaybackSetup& v) {
  Read(j, "device_id", v.device_id);
  Read(j, "context_uri", v.context_uri);
  Read(j, "legacy_context", v.legacy_context);
  Read(j, "uris", v.uris);
  Read(j, "offset", v.offset);
  Read(j, "progress_ms", v.progress_ms);
  Read(j, "is_playing", v.is_playing);
  Read(j, "shuffle", v.shuffle);
  Read(j, "repeat", v.repeat);
  Read(j, "queue", v.queue);
}

void to_json(nlohmann::json& j, const PlaylistSetup& v) {
  // The key is "public" while the member is is_public, since public is a C++ keyword; the reader
  // below must use the same key.
  j = {{"name", v.name},
       {"description", v.description},
       {"tracks", v.tracks},
       {"uris", v.uris},
       {"owner_id", v.owner_id},
       {"public", v.is_public},
       {"collaborative", v.collaborative},
       {"in_library", v.in_library}};
}

void from_json(const nlohmann::json& j, PlaylistSetup& v) {
  Read(j, "name", v.name);
  Read(j, "description", v.description);
  Read(j, "tracks", v.tracks);
  Read(j, "uris", v.uris);
  Read(j, "owner_id", v.owner_id);
  Read(j, "public", v.is_public);
  Read(j, "collaborative", v.collaborative);
  Read(j, "in_library", v.in_library);
}

void to_json(nlohmann::json& j, const WorldSetup& v) {
  // Starts as an object so that a setup with nothing set gives {} and not null, which from_json
  // would refuse.
  j = nlohmann::json::object();
  if (v.devices) j["devices"] = *v.devices;
  if (v.clear_playback) j["clear_playback"] = true;
  if (v.playback) j["playback"] = *v.playback;
  if (v.saved_tracks) j["saved_tracks"] = *v.saved_tracks;
  if (v.saved_albums) j["saved_albums"] = *v.saved_albums;
  if (v.followed_artists) j["followed_artists"] = *v.followed_artists;
  if (v.clear_playlists) j["clear_playlists"] = true;
  if (!v.playlists.empty()) j["playlists"] = v.playlists;
  if (v.premium) j["premium"] = *v.premium;
}

void from_json(const nlohmann::json& j, WorldSetup& v) {
  // find() on an array or a string just finds nothing, so without this check such input would pass
  // as a setup that changes nothing.
  if (!j.is_object()) throw nlohmann::json::type_error::create(302, "a setup must be a JSON object", &j);
  // An empty array is a value: it replaces the devices with none, while an absent key leaves them
  // as they are.
  ReadOptional(j, "devices", v.devices);
  Read(j, "clear_playback", v.clear_playback);
  ReadOptional(j, "playback", v.playback);
  ReadOptional(j, "saved_tracks", v.saved_tracks);
  ReadOptional(j, "saved_albums", v.saved_albums);
  ReadOptional(j, "followed_artists", v.followed_artists);
  Read(j, "clear_playlists", v.clear_playlists);
  Read(j, "playlists", v.playlists);
  ReadOptional(j, "premium", v.premium);
}

void to_json(nlohmann::json& j, const SetupResult& v) {
  j = {{"device_ids", v.device_ids}, {"playlist_ids", v.playlist_ids}};
}

void to_json(nlohmann::json& j, const PlayerView& v) {
  j = {{"has_session", v.has_session},
       {"device_id", v.device_id},
       {"item_uri", v.item_uri},
       {"context_uri", v.context_uri},
       {"context_index", v.context_index},
       {"is_playing", v.is_playing},
       {"progress_ms", v.progress_ms},
       {"shuffle", v.shuffle},
       {"repeat", v.repeat},
       {"queue", v.queue},
       {"volume_percent", v.volume_percent ? nlohmann::json(*v.volume_percent) : nlohmann::json(nullptr)}};
}

void to_json(nlohmann::json& j, const PlaylistView& v) {
  j = {{"id", v.id},
       {"name", v.name},
       {"description", v.description},
       {"owner_id", v.owner_id},
       {"public", v.is_public},
       {"collaborative", v.collaborative},
       {"snapshot_id", v.snapshot_id},
       {"uris", v.uris},
       {"in_library", v.in_library}};
}

}  // namespace melko::emulator
