// Radios seeded by a short list of tracks, and the three ways of choosing that list at
// random from one page of a playlist, an album or the saved tracks.
#include "commands/radio_internal.hpp"
#include "recommend/source.hpp"
#include "spotify/library.hpp"
#include "spotify/playlists.hpp"

namespace melko::commands {
namespace radio {
namespace {

constexpr int kListRecommendations = 99;  // with the first seed in front: one full add request
constexpr std::size_t kPageSeeds = 5;
// The saved-tracks radio keeps the last seed for the track the service lists first.
constexpr std::size_t kSavedPageSeeds = 4;

// The first `limit` ids of `ids` after shuffling them; entries without an id (episodes,
// vanished or local tracks) are passed over.
std::vector<std::string> ShuffledSeeds(Random& random, std::vector<std::optional<std::string>> ids, std::size_t limit) {
  Shuffle(random, ids);
  std::vector<std::string> seeds;
  for (auto& id : ids) {
    if (seeds.size() == limit) break;
    if (id) seeds.push_back(std::move(*id));
  }
  return seeds;
}

std::optional<std::string> SavedId(const spotify::SavedTrack& saved) {
  if (!saved.track.id || saved.track.id->empty()) return std::nullopt;
  return saved.track.id;
}

}  // namespace

Status GivenList(Commands& c, gctx::Context& ctx, const std::vector<std::string>& seed_ids, const std::string& name) {
  // An empty or too long seed list is refused by the request, before anything changes.
  return Build(c, ctx,
               {.name = name,
                .lead_id = seed_ids.empty() ? std::nullopt : std::optional<std::string>(seed_ids.front()),
                .recommend = [&]() -> Result<std::vector<std::string>> {
                  auto recs = c.Recommender().Recommend(c.Client(), ctx, {.tracks = seed_ids}, kListRecommendations);
                  if (!recs) return recs.error();
                  return RecommendedIds(*recs);
                },
                .play_retries = true,
                .repeat = true});
}

}  // namespace radio

melko::Status Commands::RadioGivenList(gctx::Context& ctx, const std::vector<std::string>& seed_ids,
                                       const std::string& name) {
  auto lock = radio::Serialise(*this);
  if (!lock) return lock.error();
  return radio::GivenList(*this, ctx, seed_ids, name);
}

melko::Status Commands::RadioFromPlaylist(gctx::Context& ctx, const spotify::SimplifiedPlaylist& playlist) {
  auto lock = radio::Serialise(*this);
  if (!lock) return lock.error();
  const std::int64_t total = spotify::ItemCount(playlist);
  if (total == 0) return Error("This playlist is empty");
  const std::int64_t page = radio::RandomPage(radio::RandomOf(*this), radio::Pages(total));
  auto items = spotify::PlaylistItems(
      Client(), ctx, playlist.id,
      {.limit = radio::kPageSize, .offset = static_cast<int>((page - 1) * radio::kPageSize)}, "episode,track");
  if (!items) return items.error();
  std::vector<std::optional<std::string>> ids;
  for (const auto& item : items->items) ids.push_back(radio::ItemTrackId(item));
  return radio::GivenList(*this, ctx, radio::ShuffledSeeds(radio::RandomOf(*this), std::move(ids), radio::kPageSeeds),
                          playlist.name);
}

melko::Status Commands::RadioFromAlbum(gctx::Context& ctx, const spotify::SimplifiedAlbum& album) {
  auto lock = radio::Serialise(*this);
  if (!lock) return lock.error();
  if (!album.id || album.id->empty()) return Error("radio: the album \"" + album.name + "\" has no Spotify id");
  auto first = AlbumTracks(ctx, *album.id, 1);
  if (!first) return first.error();
  if (first->total == 0) return Error("This playlist is empty");
  const std::int64_t page = radio::RandomPage(radio::RandomOf(*this), radio::Pages(first->total));
  auto tracks = AlbumTracks(ctx, *album.id, static_cast<int>(page));
  if (!tracks) return tracks.error();
  std::vector<std::optional<std::string>> ids;
  for (const auto& track : tracks->items) ids.push_back(track.id && !track.id->empty() ? track.id : std::nullopt);
  return radio::GivenList(*this, ctx, radio::ShuffledSeeds(radio::RandomOf(*this), std::move(ids), radio::kPageSeeds),
                          album.name);
}

melko::Status Commands::RadioFromSavedTracks(gctx::Context& ctx) {
  auto lock = radio::Serialise(*this);
  if (!lock) return lock.error();
  auto first = spotify::SavedTracks(Client(), ctx, {.limit = radio::kPageSize, .offset = 0});
  if (!first) return first.error();
  if (first->total == 0) return Error("You have no saved songs");
  const std::int64_t page = radio::RandomPage(radio::RandomOf(*this), radio::Pages(first->total));
  // page × 50, not (page − 1) × 50: the first page already gives the last seed, so the
  // random one lies past it (and past the end when there is only one page).
  auto chosen = spotify::SavedTracks(Client(), ctx,
                                     {.limit = radio::kPageSize, .offset = static_cast<int>(page * radio::kPageSize)});
  if (!chosen) return chosen.error();
  std::vector<std::optional<std::string>> ids;
  for (const auto& saved : chosen->items) ids.push_back(radio::SavedId(saved));
  auto seeds = radio::ShuffledSeeds(radio::RandomOf(*this), std::move(ids), radio::kSavedPageSeeds);
  if (!first->items.empty()) {
    if (auto newest = radio::SavedId(first->items.front())) seeds.push_back(*newest);
  }
  return radio::GivenList(*this, ctx, seeds, "Saved Tracks");
}

}  // namespace melko::commands
