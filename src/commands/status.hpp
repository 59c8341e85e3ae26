// The status output's pieces that need no Commands object: the now-playing line and the
// cache keys and lifetime that status and nowplaying share.
#pragma once

#include <chrono>
#include <string>

#include "base/error.hpp"
#include "commands/now_state.hpp"
#include "spotify/records/player.hpp"

namespace melko::commands {

struct Settings;

// Cache keys of the status JSON and the now-playing line, and how long both are served.
inline constexpr const char* kStateKey = "state";
inline constexpr const char* kNowPlayingKey = "now_playing";
inline constexpr std::chrono::seconds kStatusLifetime{5};

// "▶ <title> - <first artist>" while playing, "⏸ ..." when paused; without an artist the
// line ends after the title, and with nothing playing it is empty.
std::string FormatSong(const spotify::CurrentlyPlaying& current);

// The playback state another melko (or this one) stored while it is fresh, without asking
// Spotify; an error when there is none.
Result<NowState> SharedState(const Settings& settings);

}  // namespace melko::commands
