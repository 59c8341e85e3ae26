/*
 * Reduces Spotify's playback state to plain values and turns those into text. ToNowState copies
 * out what is shown, for a track or an episode, together with the time it was reported. At then
 * moves the progress on by the clock without a new request, and NowLine and FormatClock write the
 * result for display.
 */
#include "commands/now_state.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "spotify/records/artist.hpp"
#include "spotify/records/common.hpp"

namespace melko::commands {
namespace {

// Compares by area, with a missing width or height counted as 0: 640x640 (409600) beats 300x300
// (90000). When no image has a size, the first one wins.
std::string LargestImage(const std::optional<std::vector<spotify::Image>>& images) {
  if (!images || images->empty()) return "";
  const auto largest = std::max_element(images->begin(), images->end(), [](const auto& a, const auto& b) {
    return a.width.value_or(0) * a.height.value_or(0) < b.width.value_or(0) * b.height.value_or(0);
  });
  return largest->url;
}

}  // namespace

std::string NowState::StateName() const {
  if (!has_item) return "stopped";
  return is_playing ? "playing" : "paused";
}

// With progress 60000 and `now` 2500 ms after `fetched`, the copy holds 62500, or 61000 if the
// item is that long. A clock that stepped back changes nothing, and a duration of 0 sets no upper
// bound.
NowState NowState::At(WallTime now) const {
  NowState moved = *this;
  if (!has_item || !is_playing || now <= fetched) return moved;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now.ToSystem() - fetched.ToSystem());
  moved.progress_ms = progress_ms + elapsed.count();
  if (duration_ms > 0) moved.progress_ms = std::min(moved.progress_ms, duration_ms);
  // Moved along with the progress, so that calling At on the result adds only the time since this
  // call.
  moved.fetched = now;
  return moved;
}

NowState ToNowState(const spotify::PlaybackState& state, WallTime fetched) {
  NowState now;
  now.fetched = fetched;
  now.is_playing = state.is_playing;
  now.progress_ms = std::max<std::int64_t>(0, state.progress_ms.value_or(0));
  now.shuffle = state.shuffle_state;
  now.repeat = state.repeat_state.empty() ? "off" : state.repeat_state;
  if (state.device) {
    now.device = state.device->name;
    now.volume = state.device->volume_percent;
  }
  if (const auto* track = spotify::TrackOf(state)) {
    now.has_item = true;
    now.title = track->name;
    if (track->artists) {
      for (const auto& artist : *track->artists) {
        if (!artist.name.empty()) now.artists.push_back(artist.name);
      }
    }
    if (track->album) {
      now.album = track->album->name;
      now.art_url = LargestImage(track->album->images);
    }
    now.link = spotify::SpotifyLink(*track);
    now.uri = track->uri;
    now.id = track->id.value_or("");
    now.duration_ms = track->duration_ms;
  } else if (const auto* episode = spotify::EpisodeOf(state.item)) {
    now.has_item = true;
    now.is_episode = true;
    now.title = episode->name;
    // The show takes the artist's place, so NowLine and the template's artist fields work for
    // episodes unchanged.
    if (const std::string show = spotify::ShowName(*episode); !show.empty()) now.artists.push_back(show);
    now.art_url = LargestImage(episode->images);
    now.link = spotify::SpotifyLink(*episode);
    now.uri = episode->uri;
    now.id = episode->id.value_or("");
    now.duration_ms = episode->duration_ms;
  }
  // Keeps the rule that a playing state has an item, even when Spotify reports playback of
  // something that is neither track nor episode.
  if (!now.has_item) now.is_playing = false;
  return now;
}

std::string NowLine(const NowState& now) {
  if (!now.has_item) return "";
  std::string line = now.is_playing ? "\u25B6 " : "\u23F8 ";
  line += now.title;
  if (!now.artists.empty()) line += " - " + now.artists.front();
  return line;
}

// Part seconds are dropped and negative times count as 0: 65999 gives "1:05" and 3725000 gives
// "1:02:05".
std::string FormatClock(std::int64_t ms) {
  const std::int64_t total = std::max<std::int64_t>(0, ms) / 1000;
  const std::int64_t hours = total / 3600;
  const std::int64_t minutes = total / 60 % 60;
  const std::int64_t seconds = total % 60;
  char text[32];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(seconds));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(total / 60),
                  static_cast<long long>(seconds));
  }
  return text;
}

}  // namespace melko::commands
