// The playback poller behind the "Now playing" line, and the line itself.
#pragma once

#include <stop_token>
#include <string>

#include "base/error.hpp"
#include "commands/commands.hpp"
#include "gctx/context.hpp"
#include "spotify/records/player.hpp"
#include "tui/runtime.hpp"

namespace melko::tui {

// Asks once what is playing. A record that plays an item is published with its context's name (the empty
// name when that cannot be found); anything else (a failed request, nothing, paused, no item) publishes
// nothing, so the line keeps showing what was seen last.
void PollOnce(gctx::Context& ctx, commands::Commands& commands, PlaybackBoard& board);

// The poller: PollOnce once a second until `stop` is requested.
void TickPlayback(std::stop_token stop, gctx::Context& ctx, commands::Commands& commands, PlaybackBoard& board);

// The name of the artist, playlist or album the record plays from; "" for other kinds of context. Fails
// with "NO URI" when the context's uri has fewer than three parts, or with the request's error.
Result<std::string> getContext(gctx::Context& ctx, commands::Commands& commands,
                               const spotify::CurrentlyPlaying& record);

// "Now playing <track> by <first artist> - <bar> <position>/<length> : <context>", with the times in the
// compact form (1m2s/3m20s).
std::string NowPlayingLine(const spotify::CurrentlyPlaying& record, const std::string& bar, const std::string& context);

// progress_ms divided by the item's length, the fraction the bar moves to (0 for an item without length).
double PlayedFraction(const spotify::CurrentlyPlaying& record);

// True for a record that plays an item: the only kind the poller publishes and the tick shows.
bool IsPlayingItem(const spotify::CurrentlyPlaying& record);

}  // namespace melko::tui
