// Editing the user's playlists: the ones they may change, finding one by name or link, creating
// a private one, adding a track or episode, removing one entry. Refusals carry the reasons
// below (Error::reason()), so that a caller can tell them apart.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "commands/commands.hpp"
#include "gctx/context.hpp"
#include "spotify/records/playlist.hpp"

namespace melko::commands {

inline constexpr std::string_view kWrongLinkKindReason = "WRONG_LINK_KIND";
inline constexpr std::string_view kPlaylistUnknownReason = "PLAYLIST_UNKNOWN";
inline constexpr std::string_view kPlaylistNotYoursReason = "PLAYLIST_NOT_YOURS";
inline constexpr std::string_view kPlaylistAmbiguousReason = "PLAYLIST_AMBIGUOUS";

// Whether `user` may change `playlist`: it is theirs or collaborative.
bool MayEdit(const spotify::PlaylistCommon& playlist, const std::string& user);

// The playlists of the user's library that they may change: their own and the collaborative
// ones, in library order (every page).
Result<std::vector<spotify::SimplifiedPlaylist>> EditablePlaylists(Commands& c, gctx::Context& ctx);

// The playlist a Spotify link or URI names (in any form, the older one with the owner too), else
// the one of the user's library with exactly that name, else with that name in another case.
// Refused: a link of another kind (kWrongLinkKindReason), a playlist nobody knows or no such
// name (kPlaylistUnknownReason), one the user may not change (kPlaylistNotYoursReason), a name
// that several of theirs have (kPlaylistAmbiguousReason; the text lists their links).
Result<spotify::SimplifiedPlaylist> FindEditablePlaylist(Commands& c, gctx::Context& ctx,
                                                         const std::string& name_or_link);

// Creates a private playlist called `name` in the user's account; their list shows it first.
Result<spotify::Playlist> NewPlaylist(Commands& c, gctx::Context& ctx, const std::string& name);

// Appends a track or episode (its URI or link) to the playlist. Adding to the radio is allowed:
// it is done under the radio lock and the track is recorded in the radio's store, which so
// still holds every track the radio was given.
Result<spotify::PlaylistSnapshot> AddToPlaylist(Commands& c, gctx::Context& ctx, const std::string& playlist_id,
                                                const std::string& uri);

// Removes the entry at `position` (from 0), which must hold `uri`, from a playlist the user may
// change (else kPlaylistNotYoursReason). The service removes every entry of a URI at once, so
// the playlist is read first and the other entries of the same track are put back where they
// were. An entry that no longer holds `uri` removes nothing.
Result<spotify::PlaylistSnapshot> RemoveFromPlaylist(Commands& c, gctx::Context& ctx, const std::string& playlist_id,
                                                     const std::string& uri, int position);

// The URI of the playing track or episode; nothing playing is a "nothing to do" failure
// (IsNothingToDo), a local file or an ad another failure.
Result<std::string> PlayingUri(Commands& c, gctx::Context& ctx);

}  // namespace melko::commands
