// The actions that run in background tasks: thin wrappers around operations of Commands that drop their
// errors (what they did shows at the next playback poll). Each takes its arguments by value, so a task
// holds its own copies and never reads the model.
#pragma once

#include <string>

#include "commands/commands.hpp"
#include "gctx/context.hpp"
#include "spotify/records/album.hpp"
#include "spotify/records/artist.hpp"
#include "spotify/records/device.hpp"
#include "spotify/records/playlist.hpp"
#include "spotify/records/simplified_track.hpp"

namespace melko::tui {

// Plays the context `uri` (a playlist or an album) from position `pos`.
void HandlePlayWithContext(gctx::Context& ctx, commands::Commands& commands, std::string uri, int pos);
// Plays the saved tracks from `position`.
void HandlePlayLikedSong(gctx::Context& ctx, commands::Commands& commands, int position);
// Queues the track and skips to it; without queueing, no skip.
void HandlePlayTrack(gctx::Context& ctx, commands::Commands& commands, std::string track);
// Remembers the device and moves playback there.
void HandleSetDevice(gctx::Context& ctx, commands::Commands& commands, spotify::Device player);
// Seeks forward or back.
void HandleSeek(gctx::Context& ctx, commands::Commands& commands, bool fwd);
// Turns the volume up or down by 10.
void HandleVolume(gctx::Context& ctx, commands::Commands& commands, bool up);
// A radio from a song, played from its start.
void HandleRadio(gctx::Context& ctx, commands::Commands& commands, spotify::SimplifiedTrack song);
// A radio from an artist.
void HandleArtistRadio(gctx::Context& ctx, commands::Commands& commands, spotify::SimplifiedArtist artist);
// A radio from an album.
void HandleAlbumRadio(gctx::Context& ctx, commands::Commands& commands, spotify::SimplifiedAlbum album);
// A radio from a playlist.
void HandlePlaylistRadio(gctx::Context& ctx, commands::Commands& commands, spotify::SimplifiedPlaylist playlist);
// A radio from the saved tracks.
void HandleLibraryRadio(gctx::Context& ctx, commands::Commands& commands);

}  // namespace melko::tui
