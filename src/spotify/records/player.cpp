/*
 * Decodes the player answers and encodes the playback status. The currently-playing and full-state
 * records share one helper for their common members, and the full state then reads its own from
 * the same reader. Decoding keeps absence visible in the optional members, whereas the status
 * encoder replaces an absent context, device or progress with defaults.
 */
#include "spotify/records/player.hpp"

#include "spotify/records/json_encode.hpp"
#include "spotify/records/json_reader.hpp"

namespace melko::spotify {
namespace {

// A PlaybackState binds here as its CurrentlyPlaying base, so a member added here is read for both
// records.
void ReadCurrentlyPlaying(const json_reader::ObjectReader& r, CurrentlyPlaying& out) {
  r("timestamp", out.timestamp);
  r("context", out.context);
  r("progress_ms", out.progress_ms);
  r("is_playing", out.is_playing);
  r("item", out.item);
  r("currently_playing_type", out.currently_playing_type);
}

}  // namespace

const Track* TrackOf(const CurrentlyPlaying& playing) { return TrackOf(playing.item); }

void from_json(const nlohmann::json& j, PlaybackContext& out) {
  const json_reader::ObjectReader r(j);
  r("external_urls", out.external_urls);
  r("href", out.href);
  r("type", out.type);
  r("uri", out.uri);
}

void from_json(const nlohmann::json& j, CurrentlyPlaying& out) {
  const json_reader::ObjectReader r(j);
  ReadCurrentlyPlaying(r, out);
}

void from_json(const nlohmann::json& j, PlaybackState& out) {
  const json_reader::ObjectReader r(j);
  ReadCurrentlyPlaying(r, out);
  r("device", out.device);
  r("shuffle_state", out.shuffle_state);
  r("smart_shuffle", out.smart_shuffle);
  r("repeat_state", out.repeat_state);
}

void from_json(const nlohmann::json& j, Queue& out) {
  const json_reader::ObjectReader r(j);
  r("currently_playing", out.currently_playing);
  r("queue", out.queue);
}

OrderedJson EncodeContext(const PlaybackContext& context) {
  OrderedJson out = OrderedJson::object();
  out["external_urls"] = json_encode::MapOrNull(context.external_urls);
  out["href"] = context.href;
  out["type"] = context.type;
  out["uri"] = context.uri;
  return out;
}

// smart_shuffle and currently_playing_type are decoded but not written, so this output doesn't
// carry the whole state.
OrderedJson EncodeStatus(const PlaybackState& state) {
  OrderedJson out = OrderedJson::object();
  out["timestamp"] = state.timestamp;
  // Without a context this writes null external_urls and "" for href, type and uri.
  out["context"] = EncodeContext(state.context.value_or(PlaybackContext{}));
  // Unknown progress becomes 0, the same as a position at the very start.
  out["progress_ms"] = json_encode::NumberOrZero(state.progress_ms);
  out["is_playing"] = state.is_playing;
  out["item"] = EncodePlayableItem(state.item);
  out["device"] = EncodeDevice(state.device.value_or(Device{}));
  out["shuffle_state"] = state.shuffle_state;
  out["repeat_state"] = state.repeat_state;
  return out;
}

}  // namespace melko::spotify
