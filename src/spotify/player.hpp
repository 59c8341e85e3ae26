// The player: devices, playback state and every player command.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "gctx/context.hpp"
#include "spotify/client.hpp"
#include "spotify/records/device.hpp"
#include "spotify/records/player.hpp"

namespace melko::spotify {

using DeviceId = std::optional<std::string>;

// GET me/player/devices: the `devices` member.
Result<std::vector<Device>> PlayerDevices(const Client& client, const gctx::Context& ctx);
// PUT me/player: transfers playback to one device.
Status TransferPlayback(const Client& client, const gctx::Context& ctx, const std::string& device_id, bool play);
// GET me/player; nullopt when nothing is loaded (204).
Result<std::optional<PlaybackState>> PlayerState(const Client& client, const gctx::Context& ctx);
// GET me/player/currently-playing; nullopt when nothing plays (204).
Result<std::optional<CurrentlyPlaying>> PlayerCurrentlyPlaying(const Client& client, const gctx::Context& ctx);
// GET me/player/queue.
Result<Queue> PlayerQueue(const Client& client, const gctx::Context& ctx);

struct PlayOptions {
  DeviceId device_id;
  std::optional<std::string> context_uri;
  std::vector<std::string> uris;
  std::optional<int> offset_position;
  std::optional<std::int64_t> position_ms;
};
// PUT me/player/play. Without anything to play the request has no body, except when a device
// is named: then the body is an empty object.
Status PlayerPlay(const Client& client, const gctx::Context& ctx, const PlayOptions& options);
Status PlayerPause(const Client& client, const gctx::Context& ctx, const DeviceId& device_id = std::nullopt);
Status PlayerNext(const Client& client, const gctx::Context& ctx, const DeviceId& device_id = std::nullopt);
Status PlayerPrevious(const Client& client, const gctx::Context& ctx, const DeviceId& device_id = std::nullopt);
Status PlayerSeek(const Client& client, const gctx::Context& ctx, std::int64_t position_ms);
Status PlayerVolume(const Client& client, const gctx::Context& ctx, int percent);
Status PlayerShuffle(const Client& client, const gctx::Context& ctx, bool state);
// `state` is "track", "context" or "off".
Status PlayerRepeat(const Client& client, const gctx::Context& ctx, const std::string& state);
// POST me/player/queue.
Status PlayerQueueAdd(const Client& client, const gctx::Context& ctx, const std::string& uri,
                      const DeviceId& device_id = std::nullopt);

}  // namespace melko::spotify
