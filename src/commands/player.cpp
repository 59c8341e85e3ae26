// The player controls: each a short sequence of Web API requests, some of them recovering from
// "no active device" by transferring playback to the saved device and asking again.
#include "spotify/player.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>

#include "base/escape.hpp"
#include "commands/commands.hpp"
#include "commands/playlist_edit.hpp"
#include "commands/radio_internal.hpp"
#include "spotify/catalog.hpp"
#include "spotify/library.hpp"
#include "spotify/playlists.hpp"
#include "spotify/uri.hpp"

namespace melko::commands {
namespace {

constexpr int kSeekStepMs = 5000;
// `next <n>` outside an album or playlist sends one skip per track; more than this many is
// not a skip but a flood of requests.
constexpr int kMaxSkips = 50;
// A rate limit this short is waited out once during `next <n>`; a longer one ends it.
constexpr std::chrono::seconds kShortRateLimit{2};
constexpr int kPageSize = 50;
constexpr int kLikedSongsPages = 5;
// How far into an album or playlist `next <n>` looks for the playing track.
constexpr int kContextScanPages = 20;

std::string TrackUri(const std::string& id) { return "spotify:track:" + id; }

Error NothingToDo(std::string text) {
  Error e(std::move(text));
  e.set_reason(std::string(kNothingPlayingReason));
  return e;
}

Error NothingPlaying() { return NothingToDo("nothing is playing"); }

// Waits `d` unless the run is cancelled first; false when it was.
bool WaitOut(const gctx::Context& ctx, std::chrono::seconds d) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  (void)cv.wait_for(lock, ctx.cancel(), d, [] { return false; });
  return !ctx.Cancelled();
}

// The id of the playing track; an episode, an ad or nothing at all has none.
Result<std::string> PlayingTrackId(const std::optional<spotify::CurrentlyPlaying>& current) {
  if (!current || spotify::IsEmpty(current->item)) return NothingPlaying();
  const spotify::Track* track = spotify::TrackOf(*current);
  if (track == nullptr) return Error("the playing item is not a track");
  if (!track->id || track->id->empty()) return Error("the playing track has no Spotify id (a local file?)");
  return *track->id;
}

// The URI of the playing track or episode, what the library saves; an ad, a local file or
// nothing at all has none.
Result<std::string> PlayingItemUri(const std::optional<spotify::CurrentlyPlaying>& current) {
  if (current) {
    if (const spotify::Episode* episode = spotify::EpisodeOf(current->item)) {
      if (!episode->id || episode->id->empty()) return Error("the playing episode has no Spotify id");
      return "spotify:episode:" + *episode->id;
    }
  }
  auto id = PlayingTrackId(current);
  if (!id) return id.error();
  return TrackUri(*id);
}

// The path of a link, cut at its query and fragment; nullopt when it is not a link.
std::optional<std::string> LinkPath(const std::string& text) {
  const auto scheme_end = text.find("://");
  if (scheme_end == std::string::npos || scheme_end == 0) return std::nullopt;
  for (std::size_t i = 0; i < scheme_end; ++i) {
    const char c = text[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  for (unsigned char c : text) {
    if (c <= ' ' || c == 0x7f) return std::nullopt;
  }
  const auto path_start = text.find('/', scheme_end + 3);
  if (path_start == std::string::npos) return std::string();
  const auto path_end = text.find_first_of("?#", path_start);
  return text.substr(path_start, path_end == std::string::npos ? std::string::npos : path_end - path_start);
}

// Spotify ids are base 62; anything else would be sent as part of a URI.
bool IsSpotifyId(const std::string& id) {
  return !id.empty() && id.size() <= 64 &&
         std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const auto slash = path.find('/', start);
    pieces.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return pieces;
}

}  // namespace

// The service refuses to start or skip when nothing is loaded with the same "Restriction
// violated" it gives a pause while paused. For play and next that is no "nothing to do":
// asked once more, the player tells which it was, and nothing loaded is said plainly.
static melko::Status NamingNothingLoaded(Commands& c, gctx::Context& ctx, melko::Status result) {
  if (result || result.error().http_status() != 403 || result.error().reason() != "UNKNOWN") return result;
  auto state = spotify::PlayerState(c.Client(), ctx);
  if (!state) return result;
  const bool nothing_loaded =
      !*state || (spotify::IsEmpty((*state)->item) && (*state)->currently_playing_type.value_or("") != "ad");
  if (!nothing_loaded) return result;
  return Error("nothing is loaded to play: start something with melko playurl, melko radio or the interface");
}

// The retry of the controls that recover: on "no active device", activate the saved device
// and send the request again with its id.
static melko::Status WithActivation(Commands& c, gctx::Context& ctx,
                                    const std::function<melko::Status(const spotify::DeviceId&)>& send) {
  auto first = send(std::nullopt);
  if (first.ok() || !isNoActiveError(first.error())) return first;
  auto device = c.activateDevice(ctx);
  if (!device) return device.error();
  return send(*device);
}

melko::Status Commands::Play(gctx::Context& ctx) {
  return NamingNothingLoaded(*this, ctx, WithActivation(*this, ctx, [&](const spotify::DeviceId& device) {
    return spotify::PlayerPlay(Client(), ctx, {.device_id = device});
  }));
}

melko::Status Commands::Pause(gctx::Context& ctx) { return spotify::PlayerPause(Client(), ctx); }

melko::Status Commands::Previous(gctx::Context& ctx) { return spotify::PlayerPrevious(Client(), ctx); }

// The service refuses a negative position; before the start is the start.
melko::Status Commands::SetPosition(gctx::Context& ctx, int position_ms) {
  return spotify::PlayerSeek(Client(), ctx, std::max(position_ms, 0));
}

melko::Status Commands::SetVolume(gctx::Context& ctx, int percent) {
  return spotify::PlayerVolume(Client(), ctx, percent);
}

melko::Status Commands::Seek(gctx::Context& ctx, bool forward) {
  auto current = spotify::PlayerCurrentlyPlaying(Client(), ctx);
  if (!current) return current.error();
  if (!*current) return NothingPlaying();
  const std::int64_t progress = (*current)->progress_ms.value_or(0);
  const std::int64_t target = forward ? progress + kSeekStepMs : std::max<std::int64_t>(progress - kSeekStepMs, 0);
  return spotify::PlayerSeek(Client(), ctx, target);
}

melko::Status Commands::ChangeVolume(gctx::Context& ctx, int step) {
  auto state = spotify::PlayerState(Client(), ctx);
  if (!state) return state.error();
  if (!*state || !(*state)->device) return NothingToDo("no device is playing");
  const int volume = std::clamp((*state)->device->volume_percent.value_or(0) + step, 0, 100);
  return spotify::PlayerVolume(Client(), ctx, volume);
}

melko::Status Commands::TogglePlay(gctx::Context& ctx) {
  auto current = spotify::PlayerCurrentlyPlaying(Client(), ctx);
  if (!current) return current.error();
  if (*current && (*current)->is_playing) return Pause(ctx);
  return Play(ctx);
}

melko::Status Commands::Like(gctx::Context& ctx) {
  auto current = spotify::PlayerCurrentlyPlaying(Client(), ctx);
  if (!current) return current.error();
  auto uri = PlayingItemUri(*current);
  if (!uri) return uri.error();
  return spotify::SaveToLibrary(Client(), ctx, {*uri});
}

Result<std::string> PlayingUri(Commands& c, gctx::Context& ctx) {
  auto current = spotify::PlayerCurrentlyPlaying(c.Client(), ctx);
  if (!current) return current.error();
  return PlayingItemUri(*current);
}

melko::Status Commands::Unlike(gctx::Context& ctx) {
  auto current = spotify::PlayerCurrentlyPlaying(Client(), ctx);
  if (!current) return current.error();
  auto uri = PlayingItemUri(*current);
  if (!uri) return uri.error();
  return spotify::RemoveFromLibrary(Client(), ctx, {*uri});
}

melko::Status Commands::Shuffle(gctx::Context& ctx) {
  auto state = spotify::PlayerState(Client(), ctx);
  if (!state) return Error::Wrap("Failed to get current playstate: %w", state.error());
  if (!*state) return NothingToDo("Failed to get current playstate");
  const bool shuffle = !(*state)->shuffle_state;
  if (auto set = spotify::PlayerShuffle(Client(), ctx, shuffle); !set) return set;
  ctx.Println("Shuffle set to", shuffle);
  return {};
}

melko::Status Commands::Repeat(gctx::Context& ctx) {
  auto state = spotify::PlayerState(Client(), ctx);
  if (!state) return Error::Wrap("Failed to get current playstate: %w", state.error());
  if (!*state) return NothingToDo("Failed to get current playstate");
  const std::string repeat = (*state)->repeat_state == "off" ? "context" : "off";
  if (auto set = spotify::PlayerRepeat(Client(), ctx, repeat); !set) return set;
  ctx.Println("Repeat set to", repeat);
  return {};
}

melko::Status Commands::SetShuffle(gctx::Context& ctx, bool on) { return spotify::PlayerShuffle(Client(), ctx, on); }

melko::Status Commands::SetRepeat(gctx::Context& ctx, const std::string& mode) {
  return spotify::PlayerRepeat(Client(), ctx, mode);
}

melko::Status Commands::QueueSong(gctx::Context& ctx, const std::string& track_id) {
  return WithActivation(*this, ctx, [&](const spotify::DeviceId& device) {
    return spotify::PlayerQueueAdd(Client(), ctx, TrackUri(track_id), device);
  });
}

melko::Status Commands::QueueItem(gctx::Context& ctx, const std::string& uri) {
  return WithActivation(
      *this, ctx, [&](const spotify::DeviceId& device) { return spotify::PlayerQueueAdd(Client(), ctx, uri, device); });
}

melko::Status Commands::Next(gctx::Context& ctx, int amount) {
  if (amount == 1) {
    return NamingNothingLoaded(*this, ctx, WithActivation(*this, ctx, [&](const spotify::DeviceId& device) {
      return spotify::PlayerNext(Client(), ctx, device);
    }));
  }
  auto current = spotify::PlayerCurrentlyPlaying(Client(), ctx);
  if (!current) return current.error();
  const std::optional<spotify::PlaybackContext>& context = *current ? (*current)->context : std::nullopt;
  const std::string type = context ? context->type : "";
  if (type == "album" || type == "playlist") {
    auto playing = PlayingTrackId(*current);
    if (!playing) return playing.error();
    const auto context_parts = spotify::SplitUri(context->uri);
    if (!context_parts) return Error("the playing " + type + " has no id in its URI \"" + context->uri + "\"");
    const std::string& context_id = context_parts->id;
    // Find the playing track's place in the context, page by page, so that the jump lands
    // `amount` places further in one request.
    std::optional<int> index;
    for (int page = 0; page < kContextScanPages && !index; ++page) {
      std::vector<std::optional<std::string>> ids;
      std::int64_t total = 0;
      const spotify::PageRequest request{kPageSize, page * kPageSize};
      if (type == "album") {
        auto tracks = spotify::AlbumTracksPage(Client(), ctx, context_id, std::nullopt, request);
        if (!tracks) return tracks.error();
        for (const auto& t : tracks->items) ids.push_back(t.id);
        total = tracks->total;
      } else {
        auto items = spotify::PlaylistItems(Client(), ctx, context_id, request, "episode,track");
        if (!items) return items.error();
        for (const auto& item : items->items) {
          const spotify::Track* t = spotify::TrackOf(item);
          ids.push_back(t != nullptr ? t->id : std::nullopt);
        }
        total = items->total;
      }
      for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] && *ids[i] == *playing) {
          index = page * kPageSize + static_cast<int>(i);
          break;
        }
      }
      if (ids.empty() || (page + 1) * kPageSize >= total) break;
    }
    if (index) {
      return spotify::PlayerPlay(Client(), ctx, {.context_uri = context->uri, .offset_position = *index + amount});
    }
    // The track is not in its context as far as it was read: skip one by one instead.
  }
  // One request per skip, so a bounded number of them, ending at the first failure. A short
  // rate limit is waited out once; a longer one ends the skips with its advice.
  bool waited = false;
  for (int i = 0; i < std::min(amount, kMaxSkips); ++i) {
    auto skipped = spotify::PlayerNext(Client(), ctx);
    if (!skipped && skipped.error().http_status() == 429 && !waited &&
        skipped.error().retry_after().value_or(INT_MAX) <= kShortRateLimit.count()) {
      waited = true;
      if (!WaitOut(ctx, std::chrono::seconds(*skipped.error().retry_after()))) return skipped;
      skipped = spotify::PlayerNext(Client(), ctx);
    }
    if (!skipped) return i == 0 ? NamingNothingLoaded(*this, ctx, skipped) : skipped;
  }
  return {};
}

melko::Status Commands::PlayUrl(gctx::Context& ctx, const std::vector<std::string>& args) {
  const std::string link = args.empty() ? "" : args[0];
  constexpr std::string_view kExpected =
      "; expected a track's link or URI, such as https://open.spotify.com/track/<id> or spotify:track:<id>";
  // A Spotify URI or open link (with its language piece or sharing query), else any link
  // whose path names the track third, as /track/<id> does.
  std::string uri;
  if (const auto parts = spotify::SplitUri(link)) {
    if (parts->type != "track" && parts->type != "episode") {
      return Error("playurl: \"" + EscapeControls(link) + "\" is a " + EscapeControls(parts->type) + ", not a track" +
                   std::string(kExpected));
    }
    if (!IsSpotifyId(parts->id)) {
      return Error("playurl: \"" + EscapeControls(link) + "\" holds no valid id" + std::string(kExpected));
    }
    uri = "spotify:" + parts->type + ":" + parts->id;
  } else {
    const auto path = LinkPath(link);
    if (!path) return Error("playurl: \"" + EscapeControls(link) + "\" is not a link" + std::string(kExpected));
    const auto pieces = SplitPath(*path);
    if (pieces.size() < 3 || !IsSpotifyId(pieces[2])) {
      return Error("playurl: \"" + EscapeControls(link) + "\" names no track" + std::string(kExpected));
    }
    uri = TrackUri(pieces[2]);
  }
  auto queued = spotify::PlayerQueueAdd(Client(), ctx, uri);
  if (queued) return spotify::PlayerNext(Client(), ctx);
  if (!isNoActiveError(queued.error())) return queued;
  auto device = activateDevice(ctx);
  if (!device) return device.error();
  if (auto again = spotify::PlayerQueueAdd(Client(), ctx, uri, *device); !again) return again;
  return spotify::PlayerNext(Client(), ctx, *device);
}

melko::Status Commands::PlaySongInPlaylist(gctx::Context& ctx, const std::string& context_uri, int position) {
  auto play_at = [&](const spotify::DeviceId& device) {
    return spotify::PlayerPlay(Client(), ctx,
                               {.device_id = device, .context_uri = context_uri, .offset_position = position});
  };
  auto first = play_at(std::nullopt);
  if (first) return first;
  if (!isNoActiveError(first.error())) return first;
  auto device = activateDevice(ctx);
  if (!device) return device.error();
  auto second = play_at(*device);
  if (!second && isNoActiveError(second.error())) {
    auto again = activateDevice(ctx);
    if (!again) return again.error();
    if (auto third = play_at(*again); !third) return third;
  }
  return spotify::PlayerPlay(Client(), ctx, {});
}

melko::Status Commands::PlayLikedSongs(gctx::Context& ctx, int position) {
  // The saved tracks play through the radio playlist, so this is a radio operation too, and
  // like a new radio it replaces the old one only once it has its first tracks.
  auto lock = radio::Serialise(*this);
  if (!lock) return lock.error();
  auto replacing = radio::Replacement::Begin(*this, ctx);
  if (!replacing) return replacing.error();
  radio::Replacement& r = *replacing;

  // Fetching a page may fail the operation; adding it does so only for the first page.
  auto add_page = [&](int offset, bool must_add) -> Result<std::size_t> {
    auto page = spotify::SavedTracks(Client(), ctx, {kPageSize, offset});
    if (!page) return page.error();
    std::vector<std::string> uris;
    for (const auto& saved : page->items) {
      if (saved.track.id) uris.push_back(TrackUri(*saved.track.id));
    }
    if (!uris.empty()) {
      auto added = spotify::AddPlaylistItems(Client(), ctx, r.radio().playlist.id, uris);
      if (!added && must_add) return added.error();
    }
    return page->items.size();
  };

  if (auto created = r.Create("Saved Songs"); !created) return created.error();
  auto first = add_page(position, true);
  melko::Status adopted = first ? r.Adopt({}) : melko::Status(first.error());
  if (adopted && radio::Interrupted()) adopted = radio::InterruptedError();
  if (!adopted) {
    r.Abandon();
    return adopted;
  }
  (void)spotify::PlayerPause(Client(), ctx);
  const std::string& uri = r.radio().playlist.uri;

  melko::Status remembered;
  auto started = spotify::PlayerPlay(Client(), ctx, {.context_uri = uri, .offset_position = 0});
  if (!started && isNoActiveError(started.error())) {
    auto device = activateDevice(ctx);
    if (!device) return device.error();
    auto retried = spotify::PlayerPlay(Client(), ctx, {.device_id = *device, .context_uri = uri, .offset_position = 0});
    if (!retried) return retried;
  } else if (!started) {
    remembered = started;
  }
  if (auto finished = r.Finish(); !finished) remembered = finished;

  // Playback has started; the rest of the saved tracks follow while it plays.
  std::size_t last = *first;
  for (int page = 2; page <= kLikedSongsPages && last == static_cast<std::size_t>(kPageSize); ++page) {
    auto more = add_page(position + kPageSize * (page - 1), false);
    if (!more) return more.error();
    last = *more;
  }
  return remembered;
}

bool IsNothingToDo(const Error& err) {
  // Player refusals that mean the player already is where the command would take it, or that
  // there is nothing it could act on. "Restriction violated" (reason UNKNOWN) is what the
  // service answers today for pausing while paused and the like.
  static constexpr std::string_view kReasons[] = {
      kNothingPlayingReason, "NO_ACTIVE_DEVICE", "ALREADY_PAUSED", "ALREADY_PLAYING",
      "NOT_PAUSED",          "NO_PREV_TRACK",    "NO_NEXT_TRACK",
  };
  if (err.http_status() == 403 && err.reason() == "UNKNOWN") return true;
  return std::find(std::begin(kReasons), std::end(kReasons), err.reason()) != std::end(kReasons);
}

}  // namespace melko::commands
