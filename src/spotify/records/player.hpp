// The player's records: what is playing, the whole playback state, and the queue.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/json_writer.hpp"
#include "spotify/records/common.hpp"
#include "spotify/records/device.hpp"
#include "spotify/records/episode.hpp"

namespace melko::spotify {

// The album, playlist, artist, show or collection being played.
struct PlaybackContext {
  static constexpr std::string_view kJsonName = "context";
  std::optional<ExternalUrls> external_urls;
  std::string href;
  std::string type;
  std::string uri;
};

// The answer of GET me/player/currently-playing.
struct CurrentlyPlaying {
  static constexpr std::string_view kJsonName = "currently_playing";
  std::int64_t timestamp = 0;              // ms since the epoch of the last state change
  std::optional<PlaybackContext> context;  // null when playing a bare list of uris
  std::optional<std::int64_t> progress_ms;
  bool is_playing = false;
  PlayableItem item;                                  // empty during ads and when nothing is loaded
  std::optional<std::string> currently_playing_type;  // track, episode, ad or unknown
};

// The answer of GET me/player.
struct PlaybackState : CurrentlyPlaying {
  static constexpr std::string_view kJsonName = "playback_state";
  std::optional<Device> device;
  bool shuffle_state = false;
  std::optional<bool> smart_shuffle;
  std::string repeat_state;  // off, track or context
};

// The answer of GET me/player/queue.
struct Queue {
  static constexpr std::string_view kJsonName = "queue";
  PlayableItem currently_playing;
  std::vector<PlayableItem> queue;
};

// The current item's track, or nullptr when an episode or nothing is playing.
const Track* TrackOf(const CurrentlyPlaying& playing);

void from_json(const nlohmann::json& j, PlaybackContext& out);
void from_json(const nlohmann::json& j, CurrentlyPlaying& out);
void from_json(const nlohmann::json& j, PlaybackState& out);
void from_json(const nlohmann::json& j, Queue& out);

// Context as external_urls, href, type, uri.
OrderedJson EncodeContext(const PlaybackContext& context);

// The status output: timestamp, context, progress_ms, is_playing, item, device,
// shuffle_state, repeat_state. context and device are always objects; item is null when
// empty; markets are always []. Write the text with melko::WriteJson.
OrderedJson EncodeStatus(const PlaybackState& state);

}  // namespace melko::spotify
