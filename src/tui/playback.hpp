// The playback poller behind the "Now playing" line, and the line itself.
#pragma once

#include <chrono>
#include <string>

#include "base/error.hpp"
#include "commands/commands.hpp"
#include "gctx/context.hpp"
#include "spotify/records/player.hpp"
#include "term/progress_bar.hpp"
#include "term/style.hpp"
#include "tui/messages.hpp"
#include "tui/runtime.hpp"

namespace melko::tui {

// Asks what is playing and publishes it with its context's name. The name is asked for once per context,
// not with every poll.
class PlaybackPoller {
 public:
  PlaybackPoller(gctx::Context& ctx, commands::Commands& commands, PlaybackBoard& board);
  // One poll: publishes the state (none when nothing is loaded); a failed request publishes nothing and
  // is returned, so that the caller can back off. With `fresh` Spotify is asked; else a fresh state that
  // another melko put in the shared cache is taken instead.
  Status PollOnce(bool fresh = true);
  // Publishes the state in the shared cache when it is newer than the one published; asks nobody but
  // for a new context's name. True when it published.
  bool AdoptShared();

 private:
  void PublishShared(commands::Commands::SharedPlayback shared);

  gctx::Context& ctx_;
  commands::Commands& commands_;
  PlaybackBoard& board_;
  std::optional<std::string> context_uri_;  // the context whose name is known
  std::string context_name_;
};

// Why a poll failed, in plain words: "Spotify could not be reached", "Spotify asks to slow down", ...
std::string PollProblem(const Error& error);

// The line under the list when its state is older than `stale_after` or none could be read: dimmed,
// "as of 12:03 · <track> by <artist> · <why>", with no running clock; "loading…" before the first answer.
// "" when the state is fresh.
std::string StaleLine(const PlaybackBoard::Snapshot& snapshot, std::chrono::steady_clock::time_point now,
                      std::chrono::milliseconds stale_after, int width,
                      const term::Style& look = term::Style().Faint());

// The name of the artist, playlist or album the record plays from; "" for other kinds of context. Fails
// with "NO URI" when the context names no Spotify object, or with the request's error.
Result<std::string> getContext(gctx::Context& ctx, commands::Commands& commands,
                               const spotify::CurrentlyPlaying& record);

// Where playback stands at `now`: the position read, moved on by the local clock while playing, within
// the item's length.
std::int64_t PositionAt(const PlaybackBoard::Snapshot& snapshot, std::chrono::steady_clock::time_point now);

// The item's length in ms (0 without item).
std::int64_t ItemLength(const spotify::CurrentlyPlaying& record);
// The id of the playing track, or "".
std::string PlayingTrackId(const spotify::CurrentlyPlaying& record);

// The line under the list: "▶ <track> by <artist> <bar> 1m2s/3m20s · vol 50% · shuffle · repeat ·
// <context>", "⏸ Paused: ..." when paused, fitted to `width` cells: the bar shrinks first, then the
// context goes, then the text is cut.
std::string NowPlayingLine(const PlaybackBoard::Snapshot& snapshot, std::int64_t position_ms,
                           const term::ProgressBar& bar, int width);

}  // namespace melko::tui
