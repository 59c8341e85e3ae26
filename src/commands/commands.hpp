// Commands: the operations object behind every subcommand and the terminal interface.
#pragma once

#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/random.hpp"
#include "base/wall_time.hpp"
#include "commands/now_state.hpp"
#include "gctx/context.hpp"
#include "spotify/records/album.hpp"
#include "spotify/records/artist.hpp"
#include "spotify/records/device.hpp"
#include "spotify/records/paging.hpp"
#include "spotify/records/player.hpp"
#include "spotify/records/playlist.hpp"
#include "spotify/records/search.hpp"
#include "spotify/records/simplified_track.hpp"
#include "spotify/records/track.hpp"

namespace melko {
class TaskPool;
}

namespace melko::spotify {
class Client;
class ServiceFacts;
}  // namespace melko::spotify

namespace melko::recommend {
class Source;
}  // namespace melko::recommend

namespace melko::cover {
class CoverSource;
}  // namespace melko::cover

namespace melko::commands {

class SeenTracks;   // the radio's store of track ids already used (radio_store.hpp)
class NowTemplate;  // the nowplaying --format template (now_template.hpp)

// The radio playlist with an open handle on its store of used tracks.
struct RadioPlaylist {
  spotify::Playlist playlist;
  std::shared_ptr<SeenTracks> store;
};

// What happens when start-up or login cannot go on: the message goes to standard error and
// the process ends with `code`. Tests install their own handler.
using FatalHandler = std::function<void(int code, const std::string& message)>;
void DefaultFatal(int code, const std::string& message);

// Where the operations find the outside world. The defaults are the real ones; tests point
// them at a throwaway home and the emulator.
struct Settings {
  std::string config_dir;     // holds the melko folder
  std::string tmp_dir;        // holds the status cache
  std::string cover_dir;      // the cover cache; "" keeps no covers on disk
  std::string api_base;       // the Web API, ending in "/"
  std::string accounts_base;  // the accounts service
  std::function<Status(const std::string& url)> open_browser;
  std::shared_ptr<const Clock> clock;
  std::shared_ptr<Random> random;
  // A person sits at a terminal (standard input and output): only then does a missing login
  // start the browser login. `melko login` starts it anyway.
  bool at_terminal = false;
};

// The settings of this process: its environment, the real services, clock and randomness.
Settings DefaultSettings();

class Commands {
 public:
  explicit Commands(gctx::Context& context, std::ostream& out = std::cout, FatalHandler fatal = DefaultFatal,
                    Settings settings = DefaultSettings());
  ~Commands();
  Commands(const Commands&) = delete;
  Commands& operator=(const Commands&) = delete;

  gctx::Context& Context;

  // Signs in now (reusing the stored token, or through the browser) unless this process
  // already has. A failure comes back as the error, the process goes on: the interface signs
  // in this way before it takes the screen, so no thread ever ends the process under it.
  melko::Status SignIn();
  // `melko login`: a new browser login (or the one another melko has under way), kept for
  // the rest of the process. Ends the process on failure, as any failed login does.
  melko::Status Login();
  // The authorised client, created (and logged in) on first use. A login that fails here
  // ends the process through the fatal handler, so call SignIn() first where that must not
  // happen.
  spotify::Client& Client();
  // For a process that runs for long (the interface): at most two connections to the service
  // however many requests it sends side by side (over HTTP/2 one carries them all anyway).
  static void KeepConnectionsFew();
  // The logged-in user's Spotify id, asked for once; a failure (a 503 on `GET me`) is the
  // caller's to report.
  Result<std::string> User();

  // Devices and activation.
  melko::Status Devices(gctx::Context& ctx);
  bool ActiveDeviceExists(gctx::Context& ctx);
  melko::Status SetDevice(gctx::Context& ctx, const spotify::Device& device);
  // Transfers playback to the saved device and returns its id.
  Result<std::string> activateDevice(gctx::Context& ctx);

  // Player controls.
  melko::Status Play(gctx::Context& ctx);
  melko::Status Pause(gctx::Context& ctx);
  melko::Status TogglePlay(gctx::Context& ctx);
  melko::Status Next(gctx::Context& ctx, int amount);
  melko::Status Previous(gctx::Context& ctx);
  melko::Status Seek(gctx::Context& ctx, bool forward);
  melko::Status SetPosition(gctx::Context& ctx, int position_ms);
  melko::Status SetVolume(gctx::Context& ctx, int percent);
  melko::Status ChangeVolume(gctx::Context& ctx, int step);
  melko::Status Shuffle(gctx::Context& ctx);
  melko::Status Repeat(gctx::Context& ctx);
  // Shuffle on or off, and repeat off, track or context, as given (the desktop bridge).
  melko::Status SetShuffle(gctx::Context& ctx, bool on);
  melko::Status SetRepeat(gctx::Context& ctx, const std::string& mode);
  melko::Status Like(gctx::Context& ctx);
  melko::Status Unlike(gctx::Context& ctx);
  melko::Status QueueSong(gctx::Context& ctx, const std::string& track_id);
  melko::Status PlayUrl(gctx::Context& ctx, const std::vector<std::string>& args);
  melko::Status PlaySongInPlaylist(gctx::Context& ctx, const std::string& context_uri, int position);
  melko::Status PlayLikedSongs(gctx::Context& ctx, int position);

  // What the interface shows beside its lists.
  // The playback state (track, progress, device, shuffle, repeat); nullopt when nothing is loaded.
  Result<std::optional<spotify::PlaybackState>> Playing(gctx::Context& ctx);
  // The name of the artist, album or playlist a context URI names (for a playlist only its name is
  // asked for); "" for other kinds of context.
  Result<std::string> ContextName(gctx::Context& ctx, const std::string& context_uri);
  // The user's devices.
  Result<std::vector<spotify::Device>> DeviceList(gctx::Context& ctx);
  // The JPEG bytes of the cover image at `url`, from the cover cache or fetched over the shared
  // connections (and then cached); broken and oversized images are refused.
  Result<std::string> CoverImage(gctx::Context& ctx, const std::string& url);
  // The cover cache's file of the image at `url`, fetched first when it is not there.
  Result<std::string> CoverFile(gctx::Context& ctx, const std::string& url);
  // The playback state shared among melko processes through the status cache: with `fresh`, asked of
  // Spotify and stored for the others; else the stored one while it is fresh (one process asks, the others
  // wait for its answer). `state` is nullopt when nothing is loaded.
  struct SharedPlayback {
    std::optional<spotify::PlaybackState> state;
    WallTime fetched;  // when Spotify reported it
  };
  Result<SharedPlayback> PlayingShared(gctx::Context& ctx, bool fresh);
  // What the status cache holds while it is fresh, asking nobody; nullopt when it holds nothing fresh.
  std::optional<SharedPlayback> PlayingCached();

  // Status output.
  melko::Status Status(gctx::Context& ctx);
  Result<std::string> FormatState(const spotify::PlaybackState& state);
  melko::Status NowPlaying(gctx::Context& ctx);
  melko::Status PrintPlaying(const spotify::CurrentlyPlaying& current);
  // What plays now, from the playback state that status caches, shared among processes;
  // the progress is moved on to the current time. `fresh` asks Spotify whatever the cache
  // holds (after a control) and stores the answer for the others.
  Result<NowState> CurrentState(gctx::Context& ctx, bool fresh = false);
  melko::Status NowPlayingFormat(gctx::Context& ctx, const NowTemplate& format);
  melko::Status StatusWaybar(gctx::Context& ctx);
  // Prints `render` of the state at once and again whenever the text changes, asking
  // Spotify only when the shared state is stale and backing off on failures. Returns when
  // the output is gone; a failure to reach Spotify never ends it.
  melko::Status Follow(gctx::Context& ctx, const NowRenderer& render, const FollowHooks& hooks);
  Result<std::string> Link(gctx::Context& ctx);
  Result<std::string> LinkContext(gctx::Context& ctx);

  // Library queries: one page (counted from 1) of 50 entries each.
  Result<spotify::PlaylistPage> Playlists(gctx::Context& ctx, int page);
  Result<spotify::Paging<spotify::PlaylistItem>> PlaylistTracks(gctx::Context& ctx, const std::string& id, int page);
  Result<spotify::Paging<spotify::SavedTrack>> TrackList(gctx::Context& ctx, int page);
  Result<spotify::Paging<spotify::SavedAlbum>> UserAlbums(gctx::Context& ctx, int page);
  Result<spotify::CursorPaging<spotify::Artist>> UserArtists(gctx::Context& ctx, int page);
  // Followed artists after the service's cursor `after` (the first page without one): the service
  // ignores an offset there.
  Result<spotify::CursorPaging<spotify::Artist>> UserArtistsAfter(gctx::Context& ctx,
                                                                  const std::optional<std::string>& after);
  Result<spotify::Paging<spotify::SimplifiedAlbum>> ArtistAlbums(gctx::Context& ctx, const std::string& id, int page);
  Result<spotify::Paging<spotify::SimplifiedTrack>> AlbumTracks(gctx::Context& ctx, const std::string& id, int page);
  Result<spotify::SearchResult> Search(gctx::Context& ctx, const std::string& query, int page);
  // What the interface asks within the published limits: at most 10 entries per request, from `offset`.
  // Search for the comma-separated `types`; an artist's albums, singles and appearances.
  static constexpr int kSmallPage = 10;
  Result<spotify::SearchResult> SearchFrom(gctx::Context& ctx, const std::string& query, const std::string& types,
                                           int offset);
  Result<spotify::Paging<spotify::SimplifiedAlbum>> ArtistAlbumsFrom(gctx::Context& ctx, const std::string& id,
                                                                     int offset);
  Result<spotify::Queue> GetQueue(gctx::Context& ctx);
  // Adds one track or episode URI to the queue (activating the saved device when none is active).
  melko::Status QueueItem(gctx::Context& ctx, const std::string& uri);
  // Adds the URIs in order; the number added.
  Result<int> QueueUris(gctx::Context& ctx, const std::vector<std::string>& uris);
  // Adds what a Spotify link or URI names: a track or episode, or an album's or playlist's tracks in order.
  Result<int> QueueLink(gctx::Context& ctx, const std::string& link);

  // Radio.
  melko::Status Radio(gctx::Context& ctx);
  melko::Status RadioGivenSong(gctx::Context& ctx, const spotify::SimplifiedTrack& track, int position_ms);
  melko::Status RadioGivenArtist(gctx::Context& ctx, const spotify::SimplifiedArtist& artist);
  melko::Status RadioGivenList(gctx::Context& ctx, const std::vector<std::string>& seed_ids, const std::string& name);
  melko::Status RadioFromPlaylist(gctx::Context& ctx, const spotify::SimplifiedPlaylist& playlist);
  melko::Status RadioFromAlbum(gctx::Context& ctx, const spotify::SimplifiedAlbum& album);
  melko::Status RadioFromSavedTracks(gctx::Context& ctx);
  melko::Status RefillRadio(gctx::Context& ctx);
  melko::Status ClearRadio(gctx::Context& ctx);
  Result<RadioPlaylist> GetRadioPlaylist(gctx::Context& ctx, const std::string& name);
  Result<RadioPlaylist> CreateRadioPlaylist(gctx::Context& ctx, const std::string& name);
  static Result<bool> SongExists(SeenTracks& store, const std::string& track_id);

  std::ostream& out() { return out_; }
  const FatalHandler& fatal() const { return fatal_; }
  const Settings& settings() const { return settings_; }
  // `leaf` in the melko folder of the configuration directory.
  std::string MelkoFile(const std::string& leaf) const;
  // What this process and the ones before it learnt about how the service treats this
  // application (kept in the melko folder's service.json).
  spotify::ServiceFacts& Facts() const { return *facts_; }
  // The recommendations behind every radio step (the service's, or melko's own).
  recommend::Source& Recommender() const { return *recommender_; }

  // Worker threads for requests that run side by side; each keeps its connection.
  TaskPool& Workers() { return *workers_; }

 private:
  Result<std::unique_ptr<spotify::Client>> connectClient(bool login);

  std::ostream& out_;
  FatalHandler fatal_;
  Settings settings_;
  std::shared_ptr<spotify::ServiceFacts> facts_;
  std::unique_ptr<recommend::Source> recommender_;
  std::unique_ptr<spotify::Client> cl;
  std::shared_mutex mu;  // guards `cl`
  std::mutex user_mu;    // guards `user`; held over its one request, which leaves `cl` free meanwhile
  std::string user;
  std::unique_ptr<TaskPool> workers_;  // after `cl`: its tasks use the client
  std::unique_ptr<cover::CoverSource> covers_;
};

// Writes the devices as an indented JSON list and a newline.
melko::Status PrintDevices(std::ostream& out, const std::vector<spotify::Device>& devices);

// The failure of a player request when no device is active.
bool isNoActiveError(const Error& err);

// The reason of melko's own "nothing is playing" failures.
inline constexpr std::string_view kNothingPlayingReason = "NOTHING_PLAYING";
// True when a control's failure only means there was nothing to do: the player already is
// where the command would take it (pause while paused), or nothing is playing.
bool IsNothingToDo(const Error& err);

// A request failed because the stored login is gone for good (the service refused the
// refresh token): the failure of a login, whatever the command.
bool isLoginGone(const Error& err);
// The failure of SignIn(): a login that could not be done or reused. The commands end with
// the login status for it, whatever their kind.
bool isLoginFailure(const Error& err);
// No stored login, and nobody at a terminal to sign in: "not signed in: run melko login".
bool isNotSignedIn(const Error& err);

// The refusal of a radio operation that would not wait for another one to finish.
bool IsRadioBusy(const Error& err);

// Asks the radio operation under way to stop at its next safe point: what it has begun is
// finished or undone first. Safe to call from a signal handler.
void InterruptRadio() noexcept;

}  // namespace melko::commands
