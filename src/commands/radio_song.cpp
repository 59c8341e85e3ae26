// Radios seeded by one song or one artist, the `radio` command, and the road every radio
// builder shares: a fresh playlist, the first batch, playback, repeat and the follow-ups.
#include <future>
#include <initializer_list>
#include <memory>
#include <unordered_set>

#include "base/task_pool.hpp"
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

// The ids of `ids` that are neither in the store nor in `taken`, in order; each id kept is
// added to `taken`, so a track that comes twice is placed once.
Result<std::vector<std::string>> Unplaced(SeenTracks* store, const std::vector<std::string>& ids,
                                          std::unordered_set<std::string>& taken) {
  std::vector<std::string> fresh;
  for (const auto& id : ids) {
    if (taken.count(id) > 0) continue;
    if (store != nullptr) {
      auto known = Commands::SongExists(*store, id);
      if (!known) return known.error();
      if (*known) continue;
    }
    taken.insert(id);
    fresh.push_back(id);
  }
  return fresh;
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

using IdList = Result<std::vector<std::string>>;

// The follow-up lists, one per round, each seeded by an inner entry of the first list (no
// rounds when it is empty). One worker asks for them one after the other while the first
// batch is added: each is ready before its add request, which waits for the one before it
// anyway, and a source that remembers what it handed out gives the same lists whatever the
// timing.
std::vector<std::future<IdList>> AskFollowUps(Commands& c, gctx::Context& ctx,
                                              const std::vector<std::string>& recommended) {
  std::vector<std::string> seeds;
  for (int round = 0; round < kFollowUpBatches; ++round) {
    const auto index = InnerSeedIndex(RandomOf(c), recommended.size());
    if (!index) break;  // no recommendation to seed from
    seeds.push_back(recommended[*index]);
  }
  auto answers = std::make_shared<std::vector<std::promise<IdList>>>(seeds.size());
  std::vector<std::future<IdList>> lists;
  for (auto& answer : *answers) lists.push_back(answer.get_future());
  if (seeds.empty()) return lists;
  (void)c.Workers().Run([&c, &ctx, seeds, answers] {
    for (std::size_t i = 0; i < seeds.size(); ++i) {
      (*answers)[i].set_value([&]() -> IdList {
        const std::string& seed = seeds[i];
        auto recs = c.Recommender().Recommend(c.Client(), ctx, {.tracks = {seed}}, kFollowUpRecommendations);
        if (!recs) return recs.error();
        return RecommendedIds(*recs);
      }());
    }
  });
  return lists;
}

// Waits for every list still out (they refer to this operation's state).
void Drain(std::vector<std::future<IdList>>& lists) {
  for (auto& list : lists) {
    if (list.valid()) list.wait();
  }
}

// One add request per follow-up list, in order, each with the list's unplaced tracks and
// sent even when empty so that every round costs the same two requests.
Status AddFollowUps(Commands& c, gctx::Context& ctx, const RadioPlaylist& radio,
                    std::vector<std::future<IdList>>& lists, std::future<Status>* repeat) {
  std::unordered_set<std::string> taken;
  for (auto& list : lists) {
    if (Interrupted()) return InterruptedError();
    auto ids = list.get();
    if (!ids) return ids.error();
    auto batch = Unplaced(radio.store.get(), *ids, taken);
    if (!batch) return batch.error();
    if (auto added = AddAndRecord(c, ctx, radio, *batch); !added) return added;
    // The repeat request went out with the first round; a failed one ends the radio here.
    if (repeat != nullptr && repeat->valid()) {
      if (auto repeated = repeat->get(); !repeated) return repeated;
    }
  }
  return {};
}

// The first error of `statuses`, or success.
Status FirstFailure(std::initializer_list<const Status*> statuses) {
  for (const Status* s : statuses) {
    if (!*s) return *s;
  }
  return {};
}

}  // namespace

void KeepCandidates(Commands& c, const RadioPlaylist& radio) {
  const auto gathered = c.Recommender().Candidates();
  if (gathered.empty()) return;
  std::vector<KeptCandidate> kept;
  kept.reserve(gathered.size());
  for (const auto& g : gathered) kept.push_back({.id = g.id, .artists = g.artists});
  const auto origin = c.Recommender().RadioOrigin();
  (void)radio.store->KeepCandidates(kept, {.tracks = origin.tracks,
                                           .artists = origin.artists,
                                           .albums = origin.albums,
                                           .searched = origin.searched,
                                           .genre_totals = origin.genre_totals});
}

// The road of every new radio. Requests that do not wait for one another go out together:
// the first list while the old radio is set aside; the follow-up lists and the pause while
// the first batch is added; the repeat, the old radio's removal and the follow-up batches
// once the new radio plays.
Status Build(Commands& c, gctx::Context& ctx, const Start& start) {
  (void)c.Client();  // signed in before other threads share the client
  auto asked = c.Workers().Run([&] { return start.recommend(); });
  auto replacing = Replacement::Begin(c, ctx);
  auto recommended = asked.get();
  if (!replacing) return replacing.error();
  if (!recommended) return recommended.error();
  if (Interrupted()) return InterruptedError();

  Replacement& r = *replacing;
  if (auto created = r.Create(start.name); !created) return created.error();
  std::unordered_set<std::string> taken;
  std::vector<std::string> batch;
  std::vector<std::string> placed;  // what the store records: every track of the radio
  if (start.lead_id) {
    batch.push_back(*start.lead_id);
    placed.push_back(*start.lead_id);
    taken.insert(*start.lead_id);
  }
  // The new store is empty, so only the batch itself can hold a track already.
  auto fresh = Unplaced(nullptr, *recommended, taken);
  if (!fresh) return fresh.error();
  batch.insert(batch.end(), fresh->begin(), fresh->end());
  placed.insert(placed.end(), fresh->begin(), fresh->end());

  auto lists = AskFollowUps(c, ctx, *recommended);
  auto paused = c.Workers().Run([&] { return spotify::PlayerPause(c.Client(), ctx); });
  Status added;
  if (auto sent = spotify::AddPlaylistItems(c.Client(), ctx, r.radio().playlist.id, TrackUris(batch)); !sent) {
    added = sent.error();
  }
  (void)paused.get();  // the old radio stops; the new one starts in a moment
  if (added && Interrupted()) added = InterruptedError();
  if (added) added = r.Adopt(placed);
  if (!added) {
    Drain(lists);
    r.Abandon();
    return added;
  }

  // The new radio is recorded: from here on the old one goes, whatever else fails.
  const Status played = Play(c, ctx, r.radio(), start);
  std::future<Status> finished = c.Workers().Run([&] { return r.Finish(); });
  std::future<Status> repeat;
  if (played && start.repeat)
    repeat = c.Workers().Run([&] { return spotify::PlayerRepeat(c.Client(), ctx, "context"); });
  Status followed = played ? AddFollowUps(c, ctx, r.radio(), lists, &repeat) : Status();
  Drain(lists);
  KeepCandidates(c, r.radio());
  Status repeated = repeat.valid() ? repeat.get() : Status();
  const Status done = finished.get();
  return FirstFailure({&played, &repeated, &followed, &done});
}

Status GivenSong(Commands& c, gctx::Context& ctx, const spotify::SimplifiedTrack& track, std::int64_t position_ms) {
  const WallTime started = ClockOf(c).Now();
  if (!track.id || track.id->empty()) {
    return Error("radio: the track \"" + track.name + "\" has no Spotify id (a local file?) to seed a radio from");
  }
  Start start{.name = track.name,
              .lead_id = *track.id,
              .recommend = [&]() -> Result<std::vector<std::string>> {
                auto recs = c.Recommender().Recommend(c.Client(), ctx, {.tracks = {*track.id}}, kSongRecommendations);
                if (!recs) return recs.error();
                return RecommendedIds(*recs);
              },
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
  auto lock = radio::Serialise(*this);
  if (!lock) return lock.error();
  return radio::GivenSong(*this, ctx, track, position_ms);
}

melko::Status Commands::RadioGivenArtist(gctx::Context& ctx, const spotify::SimplifiedArtist& artist) {
  auto lock = radio::Serialise(*this);
  if (!lock) return lock.error();
  if (!artist.id || artist.id->empty()) {
    return Error("radio: the artist \"" + artist.name + "\" has no Spotify id to seed a radio from");
  }
  const std::string artist_id = *artist.id;
  return radio::Build(*this, ctx,
                      {.name = artist.name,
                       .recommend = [&]() -> Result<std::vector<std::string>> {
                         auto recs = Recommender().Recommend(Client(), ctx, {.artists = {artist_id}},
                                                             radio::kArtistRecommendations);
                         if (!recs) return recs.error();
                         return radio::RecommendedIds(*recs);
                       },
                       .play_retries = false,
                       .repeat = true});
}

melko::Status Commands::Radio(gctx::Context& ctx) {
  auto lock = radio::Serialise(*this);
  if (!lock) return lock.error();
  auto current = spotify::PlayerCurrentlyPlaying(Client(), ctx);
  if (!current) return current.error();
  const std::optional<spotify::CurrentlyPlaying>& record = *current;
  const spotify::Track* playing = record ? spotify::TrackOf(record->item) : nullptr;
  // Nothing about a podcast episode leads to songs; saying so beats a radio of something else.
  if (record && record->is_playing && spotify::EpisodeOf(record->item) != nullptr) {
    return Error("a podcast episode is playing, and an episode cannot seed a radio: play a song first");
  }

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
