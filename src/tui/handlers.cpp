#include "tui/handlers.hpp"

namespace melko::tui {

// The errors are dropped on purpose: nothing in the interface waits for these results.

void HandlePlayWithContext(gctx::Context& ctx, commands::Commands& commands, std::string uri, int pos) {
  (void)commands.PlaySongInPlaylist(ctx, uri, pos);
}

void HandlePlayLikedSong(gctx::Context& ctx, commands::Commands& commands, int position) {
  (void)commands.PlayLikedSongs(ctx, position);
}

void HandlePlayTrack(gctx::Context& ctx, commands::Commands& commands, std::string track) {
  if (!commands.QueueSong(ctx, track)) return;
  (void)commands.Next(ctx, 1);
}

void HandleSetDevice(gctx::Context& ctx, commands::Commands& commands, spotify::Device player) {
  (void)commands.SetDevice(ctx, player);
}

void HandleSeek(gctx::Context& ctx, commands::Commands& commands, bool fwd) { (void)commands.Seek(ctx, fwd); }

void HandleVolume(gctx::Context& ctx, commands::Commands& commands, bool up) {
  (void)commands.ChangeVolume(ctx, up ? 10 : -10);
}

void HandleRadio(gctx::Context& ctx, commands::Commands& commands, spotify::SimplifiedTrack song) {
  (void)commands.RadioGivenSong(ctx, song, 0);
}

void HandleArtistRadio(gctx::Context& ctx, commands::Commands& commands, spotify::SimplifiedArtist artist) {
  (void)commands.RadioGivenArtist(ctx, artist);
}

void HandleAlbumRadio(gctx::Context& ctx, commands::Commands& commands, spotify::SimplifiedAlbum album) {
  (void)commands.RadioFromAlbum(ctx, album);
}

void HandlePlaylistRadio(gctx::Context& ctx, commands::Commands& commands, spotify::SimplifiedPlaylist playlist) {
  (void)commands.RadioFromPlaylist(ctx, playlist);
}

void HandleLibraryRadio(gctx::Context& ctx, commands::Commands& commands) { (void)commands.RadioFromSavedTracks(ctx); }

}  // namespace melko::tui
