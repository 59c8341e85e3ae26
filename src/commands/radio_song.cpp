// Radios seeded by one song or one artist, the `radio` command, and the road every radio
// builder shares: a fresh playlist, the first batch, playback, repeat and the follow-ups.
#include "commands/radio_internal.hpp"
#include "recommend/source.hpp"
#include "spotify/library.hpp"
#include "spotify/player.hpp"
#include "spotify/playlists.hpp"

namespace melko::commands {
namespace radio {
namespace {

constexpr int kSongRecommendations = 99;  // with the seed in front: one full add request
constexpr int kArtistRecommendations = 100;
constexpr int kFollowUpRecommendations = 100;
constexpr int kFollowUpBatches = 4;
constexpr int kRadioSavedTracks = 10;

// Asks the store about each id and records the new ones, appending them to `batch`.
Status AppendUnrecorded(SeenTracks& store, const std::vector<std::string>& ids, std::vector<std::string>& batch) {
  for (const auto& id : ids) {
    auto known = Commands::SongExists(store, id);
    if (!known) return known.error();
    if (*known) continue;
    if (auto recorded = store.Record(id); !recorded) return recorded;
    batch.push_back(id);
  }
  return {};
}

Status Play(Commands& c, gctx::Context& ctx, const RadioPlaylist& radio, const Start& start) {
  spotify::PlayOptions play{.context_uri = radio.playlist.uri, .offset_position = 0};
  if (start.position) play.position_ms = start.position();
  auto played = spotify::PlayerPlay(c.Client(), ctx, play);
  if (played || !start.play_retries || !isNoActiveError(played.error())) return {};
  auto device = c.activateDevice(ctx);
  if (!device) return device.error();
  play.device_id = *device;
  return spotify::PlayerPlay(c.Client(), ctx, play);
}

// A seed for `radio`: a random one of the first saved tracks.
Result<spotify::SimplifiedTrack> SavedSeed(Commands& c, gctx::Context& ctx) {
  auto saved = spotify::SavedTracks(c.Client(), ctx, {.limit = kRadioSavedTracks});
  if (!saved) return saved.error();
  if (saved->items.empty()) {
    return Error("You have no saved songs: play a song or save one to start a radio from");
  }
  const auto i = RandomOf(c).Uniform(0, static_cast<std::int64_t>(saved->items.size()) - 1);
  return spotify::Simplified(saved->items[static_cast<std::size_t>(i)].track);
}

}  // namespace

Status FollowUpBatches(Commands& c, gctx::Context& ctx, const RadioPlaylist& radio,
                       const std::vector<std::string>& recommended) {
  for (int round = 0; round < kFollowUpBatches; ++round) {
    const auto index = InnerSeedIndex(RandomOf(c), recommended.size());
    if (!index) return {};  // no recommendation to seed from
    auto recs = c.Recommender().Recommend(c.Client(), ctx, {.tracks = {recommended[*index]}}, kFollowUpRecommendations);
    if (!recs) return recs.error();
    std::vector<std::string> batch;
    if (auto added = AppendUnrecorded(*radio.store, RecommendedIds(*recs), batch); !added) return added;
    // Sent even when empty, so that every round costs the same two requests.
    if (auto sent = spotify::AddPlaylistItems(c.Client(), ctx, radio.playlist.id, TrackUris(batch)); !sent) {
      return sent.error();
    }
  }
  return {};
}

Status Build(Commands& c, gctx::Context& ctx, const Start& start) {
  if (auto cleared = Clear(c, ctx); !cleared) return cleared;
  auto radio = GetPlaylist(c, ctx, start.name);
  if (!radio) return radio.error();
  std::vector<std::string> batch;
  if (start.lead_id) {
    if (start.record_lead) {
      if (auto recorded = radio->store->Record(*start.lead_id); !recorded) return recorded;
    }
    batch.push_back(*start.lead_id);
  }
  if (auto added = AppendUnrecorded(*radio->store, start.recommended, batch); !added) return added;
  if (auto sent = spotify::AddPlaylistItems(c.Client(), ctx, radio->playlist.id, TrackUris(batch)); !sent) {
    return sent.error();
  }
  if (auto played = Play(c, ctx, *radio, start); !played) return played;
  if (start.repeat) {
    if (auto repeat = spotify::PlayerRepeat(c.Client(), ctx, "context"); !repeat) return repeat;
  }
  return FollowUpBatches(c, ctx, *radio, start.recommended);
}

Status GivenSong(Commands& c, gctx::Context& ctx, const spotify::SimplifiedTrack& track, std::int64_t position_ms) {
  const WallTime started = ClockOf(c).Now();
  if (!track.id || track.id->empty()) {
    return Error("radio: the track \"" + track.name + "\" has no Spotify id (a local file?) to seed a radio from");
  }
  auto recs = c.Recommender().Recommend(c.Client(), ctx, {.tracks = {*track.id}}, kSongRecommendations);
  if (!recs) return recs.error();
  Start start{.name = track.name,
              .lead_id = *track.id,
              .record_lead = true,
              .recommended = RecommendedIds(*recs),
              .play_retries = true,
              .repeat = true};
  // Playback picks the song up where it was, moved on by the time the radio took to build.
  start.position = [&]() -> std::optional<std::int64_t> {
    if (position_ms == 0) return std::nullopt;
    const std::int64_t at = position_ms + (ClockOf(c).Now().UnixMillis() - started.UnixMillis());
    if (at == 0) return std::nullopt;
    return at;
  };
  return Build(c, ctx, start);
}

}  // namespace radio

melko::Status Commands::RadioGivenSong(gctx::Context& ctx, const spotify::SimplifiedTrack& track, int position_ms) {
  auto lock = radio::Serialise();
  return radio::GivenSong(*this, ctx, track, position_ms);
}

melko::Status Commands::RadioGivenArtist(gctx::Context& ctx, const spotify::SimplifiedArtist& artist) {
  auto lock = radio::Serialise();
  if (!artist.id || artist.id->empty()) {
    return Error("radio: the artist \"" + artist.name + "\" has no Spotify id to seed a radio from");
  }
  auto recs = Recommender().Recommend(Client(), ctx, {.artists = {*artist.id}}, radio::kArtistRecommendations);
  if (!recs) return recs.error();
  return radio::Build(
      *this, ctx,
      {.name = artist.name, .recommended = radio::RecommendedIds(*recs), .play_retries = false, .repeat = true});
}

melko::Status Commands::Radio(gctx::Context& ctx) {
  auto lock = radio::Serialise();
  auto current = spotify::PlayerCurrentlyPlaying(Client(), ctx);
  if (!current) return current.error();
  const std::optional<spotify::CurrentlyPlaying>& record = *current;
  const spotify::Track* playing = record ? spotify::TrackOf(record->item) : nullptr;

  auto seed = [&]() -> Result<spotify::SimplifiedTrack> {
    if (!record || spotify::IsEmpty(record->item)) {
      // Nothing is loaded: wake the saved device so that the radio has somewhere to play.
      if (auto device = activateDevice(ctx); !device) return device.error();
      return radio::SavedSeed(*this, ctx);
    }
    // Paused, or playing something that cannot seed recommendations (an episode, a local file).
    if (!record->is_playing || playing == nullptr || !playing->id || playing->id->empty()) {
      return radio::SavedSeed(*this, ctx);
    }
    return spotify::Simplified(*playing);
  }();
  if (!seed) return seed.error();
  const std::int64_t progress = record ? record->progress_ms.value_or(0) : 0;
  return radio::GivenSong(*this, ctx, *seed, progress);
}

}  // namespace melko::commands
