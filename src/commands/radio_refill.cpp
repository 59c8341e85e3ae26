// The refill: while the radio plays, drop the tracks already listened to and top it up
// towards its target size with new recommendations.
#include <algorithm>

#include "commands/radio_internal.hpp"
#include "recommend/source.hpp"
#include "spotify/player.hpp"
#include "spotify/playlists.hpp"
#include "spotify/uri.hpp"

namespace melko::commands {
namespace {

constexpr std::int64_t kTargetSize = 500;
constexpr std::size_t kRemovalGroup = 100;
constexpr std::size_t kRefillSeeds = 5;
constexpr int kRefillRecommendations = 95;
constexpr int kBatchRecommendations = 100;
constexpr const char* kItemTypes = "episode,track";

using spotify::PageRequest;

// The ids of the radio's tracks before the first entry that holds `playing_id`, in playlist
// order. Entries without a track id (episodes, vanished entries) are neither compared nor
// removed.
Result<std::vector<std::string>> ListenedTracks(Commands& c, gctx::Context& ctx, const std::string& playlist_id,
                                                const std::string& playing_id) {
  std::vector<std::string> listened;
  for (int page = 0;; ++page) {
    auto items = spotify::PlaylistItems(c.Client(), ctx, playlist_id,
                                        {.limit = radio::kPageSize, .offset = page * radio::kPageSize}, kItemTypes);
    if (!items) return Error::Wrap("tracks: %w", items.error());
    if (items->items.empty()) return listened;
    for (const auto& item : items->items) {
      const auto id = radio::ItemTrackId(item);
      if (!id) continue;
      if (*id == playing_id) return listened;
      listened.push_back(*id);
    }
  }
}

// Removes `ids` in groups of at most 100. Only the last group's answer is not looked at.
Status RemoveListened(Commands& c, gctx::Context& ctx, const std::string& playlist_id,
                      const std::vector<std::string>& ids) {
  for (std::size_t begin = 0; begin < ids.size(); begin += kRemovalGroup) {
    const std::size_t end = std::min(ids.size(), begin + kRemovalGroup);
    const std::vector<std::string> group(ids.begin() + static_cast<std::ptrdiff_t>(begin),
                                         ids.begin() + static_cast<std::ptrdiff_t>(end));
    auto removed = spotify::RemovePlaylistItems(c.Client(), ctx, playlist_id, radio::TrackUris(group));
    if (!removed && end < ids.size()) return Error::Wrap("error clearing playlist: %w", removed.error());
  }
  return {};
}

// Five seeds from a random page of the radio as it stands after the removal.
Result<std::vector<std::string>> RefillSeeds(Commands& c, gctx::Context& ctx, const std::string& playlist_id) {
  auto again = spotify::PlaylistItems(c.Client(), ctx, playlist_id, {}, kItemTypes);
  if (!again) return Error::Wrap("playlist items: %w", again.error());
  const std::int64_t page = radio::RandomPage(radio::RandomOf(c), radio::Pages(again->total));
  auto items = spotify::PlaylistItems(
      c.Client(), ctx, playlist_id,
      PageRequest{.limit = radio::kPageSize, .offset = static_cast<int>((page - 1) * radio::kPageSize)}, kItemTypes);
  if (!items) return Error::Wrap("playlist page: %w", items.error());
  std::vector<std::optional<std::string>> ids;
  for (const auto& item : items->items) ids.push_back(radio::ItemTrackId(item));
  radio::Shuffle(radio::RandomOf(c), ids);
  std::vector<std::string> seeds;
  for (auto& id : ids) {
    if (seeds.size() == kRefillSeeds) break;
    if (id) seeds.push_back(std::move(*id));
  }
  return seeds;
}

// Further batches while tracks are outstanding, each seeded by an inner candidate. Each
// batch is recorded once it is in the playlist, so no later batch brings a track again.
Status TopUp(Commands& c, gctx::Context& ctx, const RadioPlaylist& radio_playlist,
             const std::vector<std::string>& candidates, std::vector<std::string>& queue, std::int64_t outstanding) {
  while (outstanding > 0) {
    if (radio::Interrupted()) return radio::InterruptedError();
    const auto index = radio::InnerSeedIndex(radio::RandomOf(c), candidates.size());
    if (!index) return {};  // no candidate to seed from
    auto recs = c.Recommender().Recommend(c.Client(), ctx, {.tracks = {candidates[*index]}}, kBatchRecommendations);
    if (!recs) return Error::Wrap("get recs: %w", recs.error());
    std::vector<std::string> batch;
    std::int64_t j = 0;
    for (const auto& track : recs->tracks) {
      const std::int64_t position = j++;  // counts every answer, skipped ones too
      if (!track.id || track.id->empty()) continue;
      if (std::find(batch.begin(), batch.end(), *track.id) != batch.end()) continue;
      auto known = Commands::SongExists(*radio_playlist.store, *track.id);
      if (!known) return Error::Wrap("check song existence: %w", known.error());
      if (*known) continue;
      if (position > outstanding) break;
      batch.push_back(*track.id);
      queue.push_back(*track.id);
    }
    auto sent = spotify::AddPlaylistItems(c.Client(), ctx, radio_playlist.playlist.id, radio::TrackUris(batch));
    if (!sent) return Error::Wrap("add tracks to playlist: %w", sent.error());
    (void)radio_playlist.store->RecordAll(batch);  // a failed record only risks a repeat later
    // A round that found nothing new would find nothing new forever.
    if (batch.empty()) return {};
    outstanding -= static_cast<std::int64_t>(queue.size());
  }
  return {};
}

}  // namespace

melko::Status Commands::RefillRadio(gctx::Context& ctx) {
  // A refill is a top-up that can wait for the next one: it never queues behind a radio.
  auto lock = radio::Serialise(*this, radio::IfBusy::GiveUp);
  if (!lock) return lock.error();
  auto current = spotify::PlayerCurrentlyPlaying(Client(), ctx);
  if (!current) return current.error();
  if (!*current || !(*current)->is_playing) return {};
  const spotify::CurrentlyPlaying& playing = **current;

  auto recorded = radio::Recorded(*this);
  if (!recorded) return recorded.error();
  if (!*recorded) return {};  // no radio to refill
  // The service may name the playing radio in the older form that carries the owner.
  if (!playing.context || !spotify::SamePlaylist(playing.context->uri, (*recorded)->uri)) return {};
  auto store = SeenTracks::Open(MelkoFile("radio.db"));
  if (!store) return store.error();
  const RadioPlaylist radio_playlist{std::move(**recorded), std::move(*store)};
  const std::string& id = radio_playlist.playlist.id;
  // Without the playing track's id there is no telling what was listened to: leave the radio.
  const spotify::Track* track = spotify::TrackOf(playing.item);
  if (track == nullptr || !track->id || track->id->empty()) return {};

  auto original = spotify::PlaylistItems(Client(), ctx, id, {}, kItemTypes);
  if (!original && original.error().http_status() == 404) {
    radio::Forget(*this, radio_playlist.store.get());  // deleted elsewhere: there is no radio any more
    return {};
  }
  if (!original) return Error::Wrap("orig playlist items: %w", original.error());
  const std::int64_t starting_total = original->total;

  auto listened = ListenedTracks(*this, ctx, id, *track->id);
  if (!listened) return listened.error();
  if (auto removed = RemoveListened(*this, ctx, id, *listened); !removed) return removed;

  const std::int64_t remaining = starting_total - static_cast<std::int64_t>(listened->size());
  const std::int64_t missing = kTargetSize - remaining;

  // The candidates the radio gathered come before any new gathering.
  if (auto kept = radio_playlist.store->Candidates(); kept && !kept->empty()) {
    if (auto placed = radio_playlist.store->All(); placed) {
      std::vector<recommend::Candidate> candidates;
      candidates.reserve(kept->size());
      for (auto& k : *kept) candidates.push_back({.id = std::move(k.id), .artists = std::move(k.artists)});
      recommend::Origin origin;
      if (auto began = radio_playlist.store->Origin(); began) {
        origin = {.tracks = std::move(began->tracks),
                  .artists = std::move(began->artists),
                  .albums = std::move(began->albums),
                  .searched = std::move(began->searched),
                  .genre_totals = std::move(began->genre_totals)};
      }
      Recommender().Adopt(candidates, *placed, origin);
    }
  }

  auto seeds = RefillSeeds(*this, ctx, id);
  if (!seeds) return seeds.error();
  auto recs = Recommender().Recommend(Client(), ctx, {.tracks = *seeds}, kRefillRecommendations);
  if (!recs) return recs.error();

  std::vector<std::string> candidates;
  for (const auto& candidate : radio::RecommendedIds(*recs)) {
    auto known = SongExists(*radio_playlist.store, candidate);
    if (!known) return Error::Wrap("err check song existnce: %w", known.error());
    if (!*known && std::find(candidates.begin(), candidates.end(), candidate) == candidates.end()) {
      candidates.push_back(candidate);
    }
  }

  std::vector<std::string> queue;
  for (std::size_t i = 0; i < candidates.size() && static_cast<std::int64_t>(i) <= missing; ++i) {
    queue.push_back(candidates[i]);
  }
  if (auto sent = spotify::AddPlaylistItems(Client(), ctx, id, radio::TrackUris(queue)); !sent) {
    return Error::Wrap("add tracks: %w", sent.error());
  }
  (void)radio_playlist.store->RecordAll(queue);  // a failed record only risks a repeat later
  if (auto repeat = spotify::PlayerRepeat(Client(), ctx, "context"); !repeat)
    return Error::Wrap("repeat: %w", repeat.error());

  melko::Status topped =
      TopUp(*this, ctx, radio_playlist, candidates, queue, missing - static_cast<std::int64_t>(queue.size()));
  radio::KeepCandidates(*this, radio_playlist);  // what this refill found serves the next
  return topped;
}

}  // namespace melko::commands
