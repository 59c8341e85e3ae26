#include "recommend/source.hpp"

#include <algorithm>

#include "recommend/budget.hpp"
#include "recommend/gather.hpp"

namespace melko::recommend {
namespace {

constexpr int kTopUpReserve = 3;  // an artist's albums, the album batch, the top tracks
constexpr std::size_t kTopUpArtists = 2;

void Append(std::vector<std::string>& into, const std::vector<std::string>& more) {
  into.insert(into.end(), more.begin(), more.end());
}

}  // namespace

Source::Source(spotify::ServiceFacts& facts) : facts_(facts) {}

Result<spotify::Recommendations> Source::Recommend(const spotify::Client& client, const gctx::Context& ctx,
                                                   const spotify::Seeds& seeds, int limit) {
  bool own = false;
  {
    std::lock_guard lock(mu_);
    if (!own_ && facts_.Recall(kNoRecommendations)) own_ = true;
    own = own_;
  }
  if (!own) {
    // Not under the lock: the service's lists may be asked for several at once.
    auto answer = spotify::GetRecommendations(client, ctx, seeds, limit);
    if (answer || answer.error().http_status() != 404) {
      if (answer) {
        ctx.log.Trace("recommendations", {{"source", "service"}, {"tracks", std::to_string(answer->tracks.size())}});
        if (facts_.Recall(kFirstNotFound)) facts_.Forget(kFirstNotFound);  // that 404 was passing
      }
      return answer;
    }
    std::lock_guard lock(mu_);
    if (!own_) {
      ctx.log.Trace("recommendations: the service offers none to this application; melko makes its own");
      own_ = true;
      learnNotFound(ctx);
    }
  }
  if (auto checked = spotify::CheckSeeds(seeds); !checked) return checked.error();
  // One at a time: every list draws on, and adds to, what this process has gathered.
  std::lock_guard lock(mu_);
  return this->own(client, ctx, seeds, static_cast<std::size_t>(std::clamp(limit, 1, 100)));
}

void Source::learnNotFound(const gctx::Context& ctx) {
  const std::int64_t now = facts_.clock().Now().unix_seconds;
  const auto first = facts_.Recall(kFirstNotFound);
  if (!first || *first > now) {
    facts_.Learn(kFirstNotFound, now);
    return;
  }
  if (now - *first < std::chrono::seconds(kConfirmAfter).count()) return;
  ctx.log.Trace("recommendations: a second 404 confirms it; later processes skip the request for a while");
  facts_.Learn(kNoRecommendations, 1, kNoRecommendationsLifetime);
}

std::vector<std::string> Source::pick(const spotify::Seeds& seeds, std::size_t limit) const {
  const ArtistsOf artists_of = [this](const std::string& id) { return pool_.ArtistsOf(id); };
  const std::vector<std::string> artists = SeedArtists(seeds, pool_);
  const SeedSet now{.tracks = {seeds.tracks.begin(), seeds.tracks.end()}, .artists = {artists.begin(), artists.end()}};
  std::vector<std::string> ranked = RankNeighbours(pool_.playlists, now, artists_of);
  if (origin_) Append(ranked, RankNeighbours(pool_.playlists, *origin_, artists_of));
  // Top-ups: the seed artists' albums, newest first, then what the user plays most.
  for (std::size_t i = 0; i < artists.size() && i < kTopUpArtists; ++i) {
    const auto albums = pool_.album_ids.find(artists[i]);
    if (albums == pool_.album_ids.end()) continue;
    for (const auto& album : albums->second) {
      if (const auto tracks = pool_.album_tracks.find(album); tracks != pool_.album_tracks.end()) {
        Append(ranked, tracks->second);
      }
    }
  }
  if (pool_.top_tracks) Append(ranked, *pool_.top_tracks);
  const auto skip = [&](const std::string& id) {
    return now.tracks.count(id) > 0 || handed_out_.count(id) > 0 || (origin_ && origin_->tracks.count(id) > 0);
  };
  return SpreadArtists(ranked, limit, artists_of, skip);
}

Result<spotify::Recommendations> Source::own(const spotify::Client& client, const gctx::Context& ctx,
                                             const spotify::Seeds& seeds, std::size_t limit) {
  std::vector<std::string> list = pick(seeds, limit);
  const bool from_gathered = list.size() >= limit;
  int sent = 0;
  if (!from_gathered) {
    Budget budget(gathered_ ? kLaterListRequests : kFirstListRequests);
    gathered_ = true;
    Gathering g{.client = client, .ctx = ctx, .workers = workers_, .budget = budget};
    LearnSeeds(g, seeds, pool_);
    ReadNeighbourhood(g, seeds, pool_, kTopUpReserve);
    list = pick(seeds, limit);
    if (list.size() < limit && !budget.stopped()) {
      auto artists = SeedArtists(seeds, pool_);
      if (artists.size() > kTopUpArtists) artists.resize(kTopUpArtists);
      ReadAlbums(g, artists, pool_);
      ReadTopTracks(g, pool_);
      list = pick(seeds, limit);
    }
    sent = budget.sent();
    // The first list of a radio that the service cut short is no radio: a list of a few
    // tracks would play on repeat. Later lists go on with what they have.
    if (const auto why = budget.why_stopped(); why && !origin_ && list.size() < (limit + 1) / 2) {
      return Error::Wrap("recommend: Spotify stopped melko's search for tracks to go with these seeds: %w", *why);
    }
  }
  if (list.empty() && pool_.tracks.empty()) {
    return Error("recommend: found no tracks to go with these seeds in public playlists, albums or top tracks");
  }
  if (!origin_) {
    const auto artists = SeedArtists(seeds, pool_);
    origin_ =
        SeedSet{.tracks = {seeds.tracks.begin(), seeds.tracks.end()}, .artists = {artists.begin(), artists.end()}};
  }
  spotify::Recommendations out;
  for (const auto& id : list) {
    handed_out_.insert(id);
    out.tracks.push_back(pool_.tracks.at(id));
  }
  ctx.log.Trace("recommendations", {{"source", "melko"},
                                    {"from", from_gathered ? "gathered" : "playlists"},
                                    {"tracks", std::to_string(out.tracks.size())},
                                    {"requests", std::to_string(sent)},
                                    {"playlists", std::to_string(pool_.playlists.size())}});
  return out;
}

}  // namespace melko::recommend
