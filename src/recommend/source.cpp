#include "recommend/source.hpp"

#include <algorithm>

#include "recommend/budget.hpp"
#include "recommend/gather.hpp"

namespace melko::recommend {
namespace {

constexpr std::size_t kTopUpArtists = 2;
constexpr std::size_t kKeptCandidates = 2000;
constexpr std::size_t kMoreAlbums = 60;  // albums of the candidates a later gathering reads

void Append(std::vector<std::string>& into, const std::vector<std::string>& more) {
  into.insert(into.end(), more.begin(), more.end());
}

// How a track's artists stand to the seeds' genres.
enum class Kin { Near, Unknown, Far };

Kin KinOf(const std::vector<std::string>* artists, const std::set<std::string>& genres, const Findings& pool) {
  if (genres.empty() || artists == nullptr || artists->empty()) return Kin::Unknown;
  bool all_known = true;
  for (const auto& a : *artists) {
    const auto it = pool.artist_genres.find(a);
    if (it == pool.artist_genres.end()) {
      all_known = false;
      continue;
    }
    for (const auto& g : it->second) {
      if (genres.count(g) > 0) return Kin::Near;
    }
  }
  return all_known ? Kin::Far : Kin::Unknown;
}

// The tracks of several lists taken in turn, the first of each, then the second of each...
std::vector<std::string> InTurn(const std::vector<const std::vector<std::string>*>& lists) {
  std::vector<std::string> out;
  for (std::size_t i = 0;; ++i) {
    bool any = false;
    for (const auto* list : lists) {
      if (i >= list->size()) continue;
      any = true;
      out.push_back((*list)[i]);
    }
    if (!any) return out;
  }
}

// The tracks of playlists, those in most of them first (ties in the order first met).
std::vector<std::string> ByPresence(const std::vector<PlaylistTracks>& playlists) {
  std::map<std::string, std::size_t> count;
  std::vector<std::string> order;
  for (const auto& p : playlists) {
    std::set<std::string> once(p.track_ids.begin(), p.track_ids.end());
    for (const auto& id : p.track_ids) {
      if (once.erase(id) == 0) continue;
      if (count[id]++ == 0) order.push_back(id);
    }
  }
  std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) { return count[a] > count[b]; });
  return order;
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

std::vector<std::string> Source::ranked(const SeedSet& seeds, const std::vector<std::string>& seed_artists) const {
  const ArtistsOf artists_of = [this](const std::string& id) { return pool_.ArtistsOf(id); };
  const auto genre_list = GenresOf(seed_artists, pool_);
  const std::set<std::string> genres(genre_list.begin(), genre_list.end());
  auto kin = [&](const std::string& id) { return KinOf(pool_.ArtistsOf(id), genres, pool_); };

  const std::vector<std::string> neighbours = RankNeighbours(pool_.playlists, seeds, artists_of);
  std::vector<std::string> near, unknown, far;
  for (const auto& id : neighbours) {
    switch (kin(id)) {
      case Kin::Near:
        near.push_back(id);
        break;
      case Kin::Unknown:
        unknown.push_back(id);
        break;
      case Kin::Far:
        far.push_back(id);
        break;
    }
  }
  // The genres' own: the tracks found by genre, the albums read for them in turn, the
  // tracks of the playlists named after the genres; those of other genres go last.
  std::vector<const std::vector<std::string>*> albums;
  for (const auto& a : pool_.genre_albums) {
    if (const auto it = pool_.album_tracks.find(a); it != pool_.album_tracks.end()) albums.push_back(&it->second);
  }
  std::vector<std::string> genre_pool = pool_.genre_tracks;
  Append(genre_pool, InTurn(albums));
  std::vector<std::string> genre_lists = ByPresence(pool_.genre_playlists);
  std::vector<std::string> out = near;
  for (const auto& id : genre_pool) {
    if (kin(id) != Kin::Far) out.push_back(id);
  }
  for (const auto& id : genre_lists) {
    if (kin(id) == Kin::Near) out.push_back(id);
  }
  Append(out, unknown);
  // Top-ups: the seed artists' albums, newest first.
  for (std::size_t i = 0; i < seed_artists.size() && i < kTopUpArtists; ++i) {
    const auto albums_of = pool_.album_ids.find(seed_artists[i]);
    if (albums_of == pool_.album_ids.end()) continue;
    for (const auto& album : albums_of->second) {
      if (const auto tracks = pool_.album_tracks.find(album); tracks != pool_.album_tracks.end()) {
        Append(out, tracks->second);
      }
    }
  }
  for (const auto& id : genre_lists) {
    if (kin(id) == Kin::Unknown) out.push_back(id);
  }
  // What the user plays most, only where it relates to the seeds: by an artist of their
  // genres or one that the seeds' playlists hold.
  if (pool_.top_tracks) {
    std::set<std::string> met;
    for (const auto& id : neighbours) {
      if (const auto* artists = pool_.ArtistsOf(id)) met.insert(artists->begin(), artists->end());
    }
    for (const auto& id : *pool_.top_tracks) {
      const auto* artists = pool_.ArtistsOf(id);
      const bool met_before = artists != nullptr && std::any_of(artists->begin(), artists->end(),
                                                                [&](const std::string& a) { return met.count(a) > 0; });
      if (kin(id) == Kin::Near || met_before) out.push_back(id);
    }
  }
  Append(out, far);
  for (const auto& id : genre_pool) {
    if (kin(id) == Kin::Far) out.push_back(id);
  }
  return out;
}

std::vector<std::string> Source::pick(const spotify::Seeds& seeds, std::size_t limit) const {
  const ArtistsOf artists_of = [this](const std::string& id) { return pool_.ArtistsOf(id); };
  std::vector<std::string> order;
  if (origin_) {
    // Later lists stay with the seeds of the first: its candidates in order, whatever the
    // later seed, so that a radio does not drift away from where it began.
    order = ranked(*origin_, origin_artists_);
  } else {
    Append(order, kept_);
    const std::vector<std::string> artists = SeedArtists(seeds, pool_);
    Append(order,
           ranked({.tracks = {seeds.tracks.begin(), seeds.tracks.end()}, .artists = {artists.begin(), artists.end()}},
                  artists));
  }
  const std::set<std::string> now(seeds.tracks.begin(), seeds.tracks.end());
  const auto skip = [&](const std::string& id) {
    return now.count(id) > 0 || handed_out_.count(id) > 0 || placed_.count(id) > 0 ||
           (origin_ && origin_->tracks.count(id) > 0);
  };
  return SpreadOverRadio(order, limit, artists_of, skip, tallyFor(seeds));
}

ArtistTally Source::tallyFor(const spotify::Seeds& seeds) const {
  ArtistTally tally = tally_;
  // Before the first list the seed tracks are the radio's first tracks.
  if (!origin_ && kept_.empty()) {
    for (const auto& t : seeds.tracks) tally.Add(pool_.ArtistsOf(t));
  }
  return tally;
}

std::vector<Candidate> Source::Candidates() const {
  std::lock_guard lock(mu_);
  std::vector<Candidate> out;
  if (!own_ || !origin_) return out;
  std::set<std::string> had;
  for (const auto& id : ranked(*origin_, origin_artists_)) {
    if (out.size() == kKeptCandidates) break;
    if (origin_->tracks.count(id) > 0 || !had.insert(id).second) continue;
    const auto* artists = pool_.ArtistsOf(id);
    out.push_back({.id = id, .artists = artists != nullptr ? *artists : std::vector<std::string>{}});
  }
  return out;
}

void Source::Adopt(const std::vector<Candidate>& kept, const std::set<std::string>& placed) {
  std::lock_guard lock(mu_);
  for (const auto& c : kept) {
    if (c.id.empty()) continue;
    spotify::Track track;
    track.id = c.id;
    track.uri = "spotify:track:" + c.id;
    track.artists.emplace();
    for (const auto& a : c.artists) {
      spotify::SimplifiedArtist artist;
      artist.id = a;
      track.artists->push_back(artist);
    }
    pool_.Keep(track);
    if (placed.count(c.id) > 0) {
      tally_.Add(pool_.ArtistsOf(c.id));
    } else {
      kept_.push_back(c.id);
    }
  }
  placed_.insert(placed.begin(), placed.end());
  tally_.total = std::max(tally_.total, placed.size());
}

Result<spotify::Recommendations> Source::own(const spotify::Client& client, const gctx::Context& ctx,
                                             const spotify::Seeds& seeds, std::size_t limit) {
  std::vector<std::string> list = pick(seeds, limit);
  // Candidates a radio kept serve a list they fill at least half of: its refill takes what it
  // lacks and comes back for more.
  const bool from_gathered = list.size() >= limit || (!kept_.empty() && !origin_ && list.size() * 2 >= limit);
  int sent = 0;
  if (!from_gathered && (!gathered_ || !gathered_more_)) {
    const bool first = !gathered_;
    Budget budget(first ? kFirstListRequests : kLaterListRequests);
    Gathering g{.client = client, .ctx = ctx, .workers = workers_, .budget = budget};
    if (first) {
      gathered_ = true;
      LearnSeeds(g, seeds, pool_);
      GatherAround(g, seeds, pool_, 0);
      list = pick(seeds, limit);
      if (list.size() < limit && !budget.stopped()) {
        auto artists = SeedArtists(seeds, pool_);
        if (artists.size() > kTopUpArtists) artists.resize(kTopUpArtists);
        ReadAlbums(g, artists, pool_);
        list = pick(seeds, limit);
      }
      if (list.size() < limit && !budget.stopped()) {
        ReadTopTracks(g, pool_);
        list = pick(seeds, limit);
      }
    } else {
      gathered_more_ = true;
      // The albums of the candidates by artists of the seeds' genres not read yet.
      const SeedSet& base = origin_ ? *origin_ : SeedSet{};
      const auto genre_list = GenresOf(origin_artists_, pool_);
      const std::set<std::string> genres(genre_list.begin(), genre_list.end());
      std::vector<std::string> albums;
      for (const auto& id : ranked(base, origin_artists_)) {
        if (albums.size() == kMoreAlbums) break;
        if (KinOf(pool_.ArtistsOf(id), genres, pool_) != Kin::Near) continue;
        const auto album = pool_.AlbumOf(id);
        if (album && pool_.album_tracks.count(*album) == 0 &&
            std::find(albums.begin(), albums.end(), *album) == albums.end()) {
          albums.push_back(*album);
        }
      }
      const spotify::Seeds origin_seeds{.tracks = {base.tracks.begin(), base.tracks.end()},
                                        .artists = {base.artists.begin(), base.artists.end()}};
      GatherMore(g, origin_ ? origin_seeds : seeds, pool_, albums);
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
  if (!origin_ && kept_.empty()) {
    tally_ = tallyFor(seeds);
    origin_artists_ = SeedArtists(seeds, pool_);
    origin_ = SeedSet{.tracks = {seeds.tracks.begin(), seeds.tracks.end()},
                      .artists = {origin_artists_.begin(), origin_artists_.end()}};
  }
  spotify::Recommendations out;
  for (const auto& id : list) {
    handed_out_.insert(id);
    tally_.Add(pool_.ArtistsOf(id));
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
