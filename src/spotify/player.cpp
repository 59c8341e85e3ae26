/*
 * Reads the player's state and sends it commands, one request per function. Reads decode the
 * answer into records, and the two that may find nothing playing use CallMaybe so that this is not
 * an error. Commands go through CallForEffect and return only a Status. Their arguments travel in
 * the query, except for playback transfer and play, which send JSON bodies. Nothing is kept
 * between calls.
 */
#include "spotify/player.hpp"

#include "spotify/call.hpp"

namespace melko::spotify {
namespace {

// Without it the service describes a playing podcast episode as no item at all.
const Query kWithEpisodes = {{"additional_types", "episode"}};

// Without a device the query comes back unchanged, so the request names none.
Query WithDevice(Query query, const DeviceId& device_id) {
  if (device_id) query.emplace_back("device_id", *device_id);
  return query;
}

}  // namespace

Result<std::vector<Device>> PlayerDevices(const Client& client, const gctx::Context& ctx) {
  auto list = CallAs<DeviceList>(client, ctx, "GET", "me/player/devices");
  if (!list) return list.error();
  return std::move(list->devices);
}

// The service takes a list of devices, so the one id is wrapped in an array: {"device_ids":
// ["abc"], "play": true}. `play` is sent even when false.
Status TransferPlayback(const Client& client, const gctx::Context& ctx, const std::string& device_id, bool play) {
  const nlohmann::json body = {{"device_ids", {device_id}}, {"play", play}};
  return CallForEffect(client, ctx, "PUT", "me/player", {}, &body);
}

Result<std::optional<PlaybackState>> PlayerState(const Client& client, const gctx::Context& ctx) {
  return CallMaybe<PlaybackState>(client, ctx, "GET", "me/player", kWithEpisodes);
}

// Uses the same query as PlayerState; otherwise the two could disagree while an episode plays.
Result<std::optional<CurrentlyPlaying>> PlayerCurrentlyPlaying(const Client& client, const gctx::Context& ctx) {
  return CallMaybe<CurrentlyPlaying>(client, ctx, "GET", "me/player/currently-playing", kWithEpisodes);
}

Result<Queue> PlayerQueue(const Client& client, const gctx::Context& ctx) {
  return CallAs<Queue>(client, ctx, "GET", "me/player/queue");
}

// Only the fields that are set enter the body: a context "X" with offset_position 2 gives
// {"context_uri": "X", "offset": {"position": 2}}. A position_ms of 0 counts as set and is sent.
Status PlayerPlay(const Client& client, const gctx::Context& ctx, const PlayOptions& options) {
  nlohmann::json body = nlohmann::json::object();
  if (options.context_uri) body["context_uri"] = *options.context_uri;
  if (!options.uris.empty()) body["uris"] = options.uris;
  if (options.offset_position) body["offset"] = {{"position", *options.offset_position}};
  if (options.position_ms) body["position_ms"] = *options.position_ms;
  // The device itself goes in the query; here it only decides whether an empty object is sent.
  // With a null pointer Client::Call leaves out both the body and its Content-Type.
  const bool send_body = !body.empty() || options.device_id.has_value();
  return CallForEffect(client, ctx, "PUT", "me/player/play", WithDevice({}, options.device_id),
                       send_body ? &body : nullptr);
}

Status PlayerPause(const Client& client, const gctx::Context& ctx, const DeviceId& device_id) {
  return CallForEffect(client, ctx, "PUT", "me/player/pause", WithDevice({}, device_id));
}

Status PlayerNext(const Client& client, const gctx::Context& ctx, const DeviceId& device_id) {
  return CallForEffect(client, ctx, "POST", "me/player/next", WithDevice({}, device_id));
}

Status PlayerPrevious(const Client& client, const gctx::Context& ctx, const DeviceId& device_id) {
  return CallForEffect(client, ctx, "POST", "me/player/previous", WithDevice({}, device_id));
}

// Seek, volume, shuffle and repeat take no device id, so their requests name no device.
Status PlayerSeek(const Client& client, const gctx::Context& ctx, std::int64_t position_ms) {
  return CallForEffect(client, ctx, "PUT", "me/player/seek", {{"position_ms", std::to_string(position_ms)}});
}

Status PlayerVolume(const Client& client, const gctx::Context& ctx, int percent) {
  return CallForEffect(client, ctx, "PUT", "me/player/volume", {{"volume_percent", std::to_string(percent)}});
}

// Query values are text, and std::to_string on a bool would give "1" or "0" instead of these
// words.
Status PlayerShuffle(const Client& client, const gctx::Context& ctx, bool state) {
  return CallForEffect(client, ctx, "PUT", "me/player/shuffle", {{"state", state ? "true" : "false"}});
}

Status PlayerRepeat(const Client& client, const gctx::Context& ctx, const std::string& state) {
  return CallForEffect(client, ctx, "PUT", "me/player/repeat", {{"state", state}});
}

// Shares its path with PlayerQueue; the method, POST instead of GET, makes it add an item.
Status PlayerQueueAdd(const Client& client, const gctx::Context& ctx, const std::string& uri,
                      const DeviceId& device_id) {
  return CallForEffect(client, ctx, "POST", "me/player/queue", WithDevice({{"uri", uri}}, device_id));
}

}  // namespace melko::spotify
