#include "recommend/source.hpp"

#include <algorithm>

#include "recommend/budget.hpp"
#include "recommend/gather.hpp"

namespace melko::recommend {
namespace {

constexpr std::size_t kTopUpArtists = 2;
constexpr std::size_t kKeptCandidates = 2000;
constexpr std::size_t kMoreAlbums = 160;  // albums of the candidates a later gathering reads
constexpr std::size_t kKeptAlbums = 200;  // albums a radio keeps for its refills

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
  std::vector<std::string> order = kept_;
  if (origin_) {
    // Later lists stay with the seeds of the first: its candidates in order, whatever the
    // later seed, so that a radio does not drift away from where it began.
    Append(order, ranked(*origin_, origin_artists_));
  } else {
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
  std::vector<std::string> order = kept_;
  Append(order, ranked(*origin_, origin_artists_));
  for (const auto& id : order) {
    if (out.size() == kKeptCandidates) break;
    if (origin_->tracks.count(id) > 0 || !had.insert(id).second) continue;
    const auto* artists = pool_.ArtistsOf(id);
    out.push_back({.id = id, .artists = artists != nullptr ? *artists : std::vector<std::string>{}});
  }
  return out;
}

std::vector<std::string> Source::albumsToRead(std::size_t most) const {
  const auto genre_list = GenresOf(origin_artists_, pool_);
  const std::set<std::string> genres(genre_list.begin(), genre_list.end());
  std::vector<std::string> firsts, seconds;
  std::set<std::string> artists_had;
  auto unread = [&](const std::string& album) {
    return pool_.album_tracks.count(album) == 0 && std::find(firsts.begin(), firsts.end(), album) == firsts.end() &&
           std::find(seconds.begin(), seconds.end(), album) == seconds.end();
  };
  auto consider = [&](const std::string& id) {
    const auto album = pool_.AlbumOf(id);
    const auto* artists = pool_.ArtistsOf(id);
    if (!album || artists == nullptr || artists->empty() || !unread(*album)) return;
    (artists_had.insert(artists->front()).second ? firsts : seconds).push_back(*album);
  };
  if (origin_) {
    for (const auto& id : ranked(*origin_, origin_artists_)) {
      if (KinOf(pool_.ArtistsOf(id), genres, pool_) == Kin::Near) consider(id);
    }
  }
  for (const auto& id : pool_.genre_tracks) consider(id);
  for (const auto& id : kept_albums_) {
    if (unread(id)) seconds.push_back(id);
  }
  Append(firsts, seconds);
  if (firsts.size() > most) firsts.resize(most);
  return firsts;
}

Origin Source::RadioOrigin() const {
  std::lock_guard lock(mu_);
  if (!own_ || !origin_) return {};
  return {.tracks = {origin_->tracks.begin(), origin_->tracks.end()},
          .artists = origin_artists_,
          .albums = albumsToRead(kKeptAlbums),
          .searched = {pool_.searched.begin(), pool_.searched.end()},
          .genre_totals = pool_.genre_totals};
}

void Source::Adopt(const std::vector<Candidate>& kept, const std::set<std::string>& placed, const Origin& origin) {
  std::lock_guard lock(mu_);
  adopted_ = true;
  kept_albums_ = origin.albums;
  pool_.searched.insert(origin.searched.begin(), origin.searched.end());
  for (const auto& [genre, total] : origin.genre_totals) pool_.genre_totals.emplace(genre, total);
  if (!origin.artists.empty() && !origin_) {
    origin_artists_ = origin.artists;
    origin_ = SeedSet{.tracks = {origin.tracks.begin(), origin.tracks.end()},
                      .artists = {origin.artists.begin(), origin.artists.end()}};
  }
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
  const bool from_gathered = list.size() >= limit || (adopted_ && list.size() * 2 >= limit);
  int sent = 0;
  // A refill tops up from what its radio began with; with nothing to go on (a store of an
  // older melko, seeds of unknown artists) it gathers as a first list does.
  const bool refill = adopted_ && !gathered_ && !(origin_ ? origin_artists_ : SeedArtists(seeds, pool_)).empty();
  if (!from_gathered && (!gathered_ || !gathered_more_)) {
    const bool first = !gathered_ && !refill;
    Budget budget(first ? kFirstListRequests : refill ? kRefillRequests : std::max(0, kRadioRequests - first_sent_));
    Gathering g{.client = client, .ctx = ctx, .workers = workers_, .budget = budget};
    if (refill) {
      gathered_ = true;
      gathered_more_ = true;
      if (!kept_albums_.empty()) {
        // The albums the radio found and left for later.
        ReadAlbumBatches(g, kept_albums_, pool_);
      } else {
        const auto artists = origin_ ? origin_artists_ : SeedArtists(seeds, pool_);
        LearnGenres(g, artists, pool_);
        GatherMore(g, GenresOf(artists, pool_), pool_, {});
      }
      list = pick(seeds, limit);
    } else if (first) {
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
      first_sent_ = budget.sent();
    } else {
      gathered_more_ = true;
      const auto genre_list = GenresOf(origin_artists_, pool_);
      GatherMore(g, origin_ ? genre_list : GenresOf(SeedArtists(seeds, pool_), pool_), pool_,
                 albumsToRead(kMoreAlbums));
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
