// What is playing, reduced to the plain values the status-bar formats, the follow mode and
// the desktop bridge show, read from the playback state shared through the status cache.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/wall_time.hpp"
#include "spotify/records/player.hpp"

namespace melko::commands {

struct NowState {
  bool has_item = false;  // false: nothing is loaded (or an advert plays)
  bool is_playing = false;
  bool is_episode = false;
  std::string title;
  std::vector<std::string> artists;  // for an episode, its show
  std::string album;
  std::string link;     // the item's open link
  std::string uri;      // spotify:track:<id> or spotify:episode:<id>
  std::string id;       // the item's Spotify id
  std::string art_url;  // the album's (or the episode's) largest image
  std::string device;
  std::optional<int> volume;  // percent
  bool shuffle = false;
  std::string repeat;  // off, track or context
  std::int64_t progress_ms = 0;
  std::int64_t duration_ms = 0;
  WallTime fetched;  // when Spotify reported this progress

  // "playing", "paused", or "stopped" when nothing is loaded.
  std::string StateName() const;
  // The same state with the progress moved on by the time since `fetched` while playing,
  // never past the end of the item.
  NowState At(WallTime now) const;
  bool operator==(const NowState&) const = default;
};

// The values of `state`, reported at `fetched`.
NowState ToNowState(const spotify::PlaybackState& state, WallTime fetched);

// The now-playing line of NowState: "▶ <title> - <first artist>", as `nowplaying` prints it.
std::string NowLine(const NowState& now);

// How a follower turns a state into its line.
using NowRenderer = std::function<std::string(const NowState&)>;

// What a follower needs from its surroundings.
struct FollowHooks {
  // Waits up to `d` and returns false once the reader of the output has gone away.
  std::function<bool(std::chrono::milliseconds d)> wait;
  // True when the line changes with the progress alone, so it is redrawn every second.
  bool moves_with_progress = false;
};

// "m:ss", or "h:mm:ss" from an hour on.
std::string FormatClock(std::int64_t ms);

}  // namespace melko::commands
