// The player's rules over the world: contexts, the clock that moves playback on, skipping.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "emulator/world.hpp"

namespace melko::emulator {

// "album", "playlist", "artist" or "collection"; "" when the URI is no playable context.
std::string ContextType(const std::string& context_uri);
// The track URIs a context plays, in order; nullopt when it is not a known playable context.
std::optional<std::vector<std::string>> ResolveContext(const World& w, const std::string& context_uri);

int DurationOf(const World& w, const std::string& item_uri);
// True for what a bare list of uris can play: a catalogue track, an episode or a local file.
bool IsPlayableUri(const World& w, const std::string& uri);

// Applies the time passed since the last change: finished tracks give way to the next ones.
void Settle(World& w);
// Stores the current position as of now (after Settle), so that the state can change.
void Mark(World& w);
void SetProgress(World& w, std::int64_t progress_ms);

// Starts `list`/context at `index`, at `progress_ms`.
void Load(World& w, const std::string& context_uri, std::vector<std::string> list, int index, std::int64_t progress_ms);
// Moves to the next item (queue first). Returns false at the end of the context without repeat,
// where the first track is loaded and playback pauses.
bool SkipNext(World& w);
void SkipPrevious(World& w);

// What plays after the current item: the queue, then the rest of the context (at most `max`).
std::vector<std::string> UpcomingUris(const World& w, std::size_t max);
void MarkStateChange(World& w);  // the playback `timestamp`

PlayerView ViewOf(World& w);

}  // namespace melko::emulator
