// What is playing, for scripts and status bars: the status JSON and the now-playing line
// (both served from the status cache for a few seconds), and the open links.
#include "commands/status.hpp"

#include <variant>

#include "base/escape.hpp"
#include "cache/cache.hpp"
#include "commands/commands.hpp"
#include "commands/now_template.hpp"
#include "commands/rate_hold.hpp"
#include "commands/waybar.hpp"
#include "spotify/player.hpp"
#include "spotify/records/decode.hpp"

namespace melko::commands {
namespace {

constexpr const char* kPlayingGlyph = "\u25B6";
constexpr const char* kPausedGlyph = "\u23F8";

cache::Cache StatusCache(const Settings& settings) {
  return cache::DefaultCache(settings.tmp_dir, {.clock = settings.clock});
}

// The open link of whatever item plays; "" for nothing.
std::string ItemLink(const spotify::PlayableItem& item) {
  if (const auto* track = spotify::TrackOf(item)) return spotify::SpotifyLink(*track);
  if (const auto* episode = spotify::EpisodeOf(item)) return spotify::SpotifyLink(*episode);
  return "";
}

}  // namespace

std::string FormatSong(const spotify::CurrentlyPlaying& current) {
  std::string title;
  std::string artist;
  if (const auto* track = spotify::TrackOf(current)) {
    title = track->name;
    artist = spotify::FirstArtistName(*track);
  } else if (const auto* episode = spotify::EpisodeOf(current.item)) {
    title = episode->name;
    artist = spotify::ShowName(*episode);
  } else {
    return "";
  }
  std::string line = current.is_playing ? kPlayingGlyph : kPausedGlyph;
  line += ' ';
  line += title;
  if (!artist.empty()) line += " - " + artist;
  return line;
}

// The status JSON of the playback state, for the `state` key. Client() is reached only here,
// so a cache hit never logs in or connects.
// Nothing is asked while Spotify's last Retry-After runs (rate_hold.hpp).
static cache::Producer StateProducer(Commands& commands, gctx::Context& ctx) {
  return [&commands, &ctx]() -> Result<std::string> {
    return AskUnlessHeld(commands.settings(), [&]() -> Result<std::string> {
      // A bar's poll must not end the process: a failed sign-in is this answer's failure.
      if (auto signed_in = commands.SignIn(); !signed_in) return signed_in.error();
      auto state = spotify::PlayerState(commands.Client(), ctx);
      if (!state) return state.error();
      // Nothing loaded (204): the empty form, cached like any other answer.
      return commands.FormatState(state->value_or(spotify::PlaybackState{}));
    });
  };
}

melko::Status Commands::Status(gctx::Context& ctx) {
  auto text = StatusCache(settings_).GetOrDo(kStateKey, StateProducer(*this, ctx), kStatusLifetime);
  if (!text) return text.error();
  out_ << *text << '\n';
  return {};
}

Result<std::string> Commands::FormatState(const spotify::PlaybackState& state) {
  // The records keep no market lists, so the encoder writes them as [] whatever was sent.
  return WriteJson(spotify::EncodeStatus(state), JsonLayout::Indented);
}

melko::Status Commands::NowPlaying(gctx::Context& ctx) {
  const cache::Producer produce = [&]() -> Result<std::string> {
    return AskUnlessHeld(settings_, [&]() -> Result<std::string> {
      if (auto signed_in = SignIn(); !signed_in) return signed_in.error();
      auto current = spotify::PlayerCurrentlyPlaying(Client(), ctx);
      if (!current) return current.error();
      return *current ? FormatSong(**current) : std::string();
    });
  };
  auto line = StatusCache(settings_).GetOrDo(kNowPlayingKey, produce, kStatusLifetime);
  if (!line) return line.error();
  out_ << ReplaceUnsafe(*line) << '\n';
  return {};
}

// The state a cache entry holds, reported one lifetime before the entry expires.
static Result<NowState> StateOf(const cache::CacheEntry& entry, WallTime now) {
  auto state = spotify::DecodeText<spotify::PlaybackState>(entry.Value);
  if (!state) return state.error();
  const WallTime fetched = entry.Expire.Plus(-std::chrono::nanoseconds(kStatusLifetime));
  return ToNowState(*state, fetched).At(now);
}

Result<NowState> Commands::CurrentState(gctx::Context& ctx, bool fresh) {
  const cache::Cache cache = StatusCache(settings_);
  Result<cache::CacheEntry> entry = Error("");
  if (fresh) {
    auto text = cache.Do(kStateKey, StateProducer(*this, ctx), kStatusLifetime);
    if (!text) return text.error();
    entry = cache::CacheEntry{.Expire = WallNow(settings_).Plus(kStatusLifetime), .Value = *text};
  } else {
    entry = cache.GetEntryOrDoShared(kStateKey, StateProducer(*this, ctx), kStatusLifetime);
  }
  if (!entry) return entry.error();
  return StateOf(*entry, WallNow(settings_));
}

Result<NowState> SharedState(const Settings& settings) {
  auto entry = StatusCache(settings).Fresh(kStateKey, kStatusLifetime);
  if (!entry) return entry.error();
  return StateOf(*entry, WallNow(settings));
}

melko::Status Commands::NowPlayingFormat(gctx::Context& ctx, const NowTemplate& format) {
  auto now = CurrentState(ctx);
  if (!now) return now.error();
  out_ << ReplaceUnsafe(format.Render(*now)) << '\n';
  return {};
}

melko::Status Commands::StatusWaybar(gctx::Context& ctx) {
  auto now = CurrentState(ctx);
  if (!now) return now.error();
  out_ << WaybarLine(*now) << '\n';
  return {};
}

melko::Status Commands::PrintPlaying(const spotify::CurrentlyPlaying& current) {
  out_ << ReplaceUnsafe(FormatSong(current)) << '\n';
  return {};
}

Result<std::string> Commands::Link(gctx::Context& ctx) {
  auto state = spotify::PlayerState(Client(), ctx);
  if (!state) return state.error();
  if (!*state) return std::string();
  return ItemLink((*state)->item);
}

Result<std::string> Commands::LinkContext(gctx::Context& ctx) {
  auto state = spotify::PlayerState(Client(), ctx);
  if (!state) return state.error();
  if (!*state || !(*state)->context) return std::string();
  return spotify::SpotifyLink(*(*state)->context);
}

}  // namespace melko::commands
