#include "recommend/source.hpp"

#include <algorithm>

#include "recommend/budget.hpp"
#include "recommend/gather.hpp"

namespace melko::recommend {
namespace {

constexpr std::size_t kTopUpArtists = 2;
constexpr std::size_t kRelatedGenres = 2;  // searched when the first gathering finds few artists
constexpr int kRelatedRequests = 3;        // kept back for them and one artist batch
constexpr std::size_t kKeptCandidates = 2000;
constexpr std::size_t kMoreAlbums = 160;  // albums of the candidates a later gathering reads
constexpr std::size_t kKeptAlbums = 200;  // albums a radio keeps for its refills

void Append(std::vector<std::string>& into, const std::vector<std::string>& more) {
  into.insert(into.end(), more.begin(), more.end());
}

// How a track stands to the seeds' genres, by its own (first) artist, whose sound it has:
// in one of them, in a genre that goes with them, not known, or in other genres only.
enum class Kin { Near, Related, Unknown, Far };

struct Genres {
  std::set<std::string> seeds;
  std::set<std::string> related;
  std::vector<std::string> by_artists;  // the related, those most artists carry first
};

Kin KinOf(const std::vector<std::string>* artists, const Genres& genres, const Findings& pool) {
  if (genres.seeds.empty() || artists == nullptr || artists->empty()) return Kin::Unknown;
  const auto it = pool.artist_genres.find(artists->front());
  if (it == pool.artist_genres.end()) return Kin::Unknown;
  bool related = false;
  for (const auto& g : it->second) {
    if (genres.seeds.count(g) > 0) return Kin::Near;
    related = related || genres.related.count(g) > 0;
  }
  return related ? Kin::Related : Kin::Far;
}

// The seeds' genres, and those that go with them: the other genres of the artists known to
// be in one of the seeds' genres. The service files an artist under genres that sound alike.
Genres GenresAround(const SeedSet& seeds, const std::vector<std::string>& seed_artists, const Findings& pool) {
  Genres out;
  for (const auto& g : SeedGenres({seeds.tracks.begin(), seeds.tracks.end()}, seed_artists, pool)) out.seeds.insert(g);
  std::map<std::string, std::size_t> carried;
  for (const auto& [artist, genres] : pool.artist_genres) {
    const bool in_seeds =
        std::any_of(genres.begin(), genres.end(), [&](const std::string& g) { return out.seeds.count(g) > 0; });
    if (!in_seeds) continue;
    for (const auto& g : genres) {
      if (!g.empty() && out.seeds.count(g) == 0 && carried[g]++ == 0) out.related.insert(g);
    }
  }
  out.by_artists.assign(out.related.begin(), out.related.end());
  std::stable_sort(out.by_artists.begin(), out.by_artists.end(),
                   [&](const std::string& a, const std::string& b) { return carried[a] > carried[b]; });
  return out;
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

Source::Ranked Source::ranked(const SeedSet& seeds, const std::vector<std::string>& seed_artists) const {
  const ArtistsOf artists_of = [this](const std::string& id) { return pool_.ArtistsOf(id); };
  const Genres genres = GenresAround(seeds, seed_artists, pool_);
  auto kin = [&](const std::string& id) { return KinOf(pool_.ArtistsOf(id), genres, pool_); };

  const std::vector<std::string> neighbours = RankNeighbours(pool_.playlists, seeds, artists_of);
  std::vector<std::string> near, related, unknown, far;
  for (const auto& id : neighbours) {
    switch (kin(id)) {
      case Kin::Near:
        near.push_back(id);
        break;
      case Kin::Related:
        related.push_back(id);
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
  // tracks of the playlists named after the genres; then those of the genres that go with
  // them. These are shared out among their artists; the unknown and those of other genres
  // go after them.
  std::vector<const std::vector<std::string>*> albums;
  for (const auto& a : pool_.genre_albums) {
    if (const auto it = pool_.album_tracks.find(a); it != pool_.album_tracks.end()) albums.push_back(&it->second);
  }
  std::vector<std::string> genre_pool = pool_.genre_tracks;
  Append(genre_pool, InTurn(albums));
  std::vector<std::string> genre_lists = ByPresence(pool_.genre_playlists);
  // A genre search finds a track by the genres of any of its artists: one whose own artist
  // is not known may be there for a guest's genre, and waits with the unknown.
  auto own_genre = [&](const std::string& id) {
    const Kin k = kin(id);
    if (k == Kin::Unknown) {
      const auto* artists = pool_.ArtistsOf(id);
      return artists == nullptr || artists->size() <= 1;
    }
    return k != Kin::Far;
  };
  Ranked out{.order = near};
  for (const auto& id : genre_pool) {
    if (own_genre(id)) out.order.push_back(id);
  }
  for (const auto& id : genre_lists) {
    if (kin(id) == Kin::Near) out.order.push_back(id);
  }
  Append(out.order, related);
  for (const auto& id : genre_lists) {
    if (kin(id) == Kin::Related) out.order.push_back(id);
  }
  out.preferred = out.order.size();
  std::set<std::string> artists_met;
  for (std::size_t i = 0; i < out.preferred; ++i) {
    if (const auto* artists = pool_.ArtistsOf(out.order[i]); artists != nullptr && !artists->empty())
      artists_met.insert(artists->front());
  }
  out.preferred_artists = artists_met.size();
  Append(out.order, unknown);
  // Top-ups: the seed artists' albums, newest first.
  for (std::size_t i = 0; i < seed_artists.size() && i < kTopUpArtists; ++i) {
    const auto albums_of = pool_.album_ids.find(seed_artists[i]);
    if (albums_of == pool_.album_ids.end()) continue;
    for (const auto& album : albums_of->second) {
      if (const auto tracks = pool_.album_tracks.find(album); tracks != pool_.album_tracks.end()) {
        Append(out.order, tracks->second);
      }
    }
  }
  for (const auto& id : genre_lists) {
    if (kin(id) == Kin::Unknown) out.order.push_back(id);
  }
  for (const auto& id : genre_pool) {
    if (kin(id) == Kin::Unknown && !own_genre(id)) out.order.push_back(id);
  }
  // Whose genres would tell where the unknown go: those of the seeds' playlists first.
  for (const auto* list : {&unknown, &genre_lists}) {
    for (const auto& id : *list) {
      const auto* artists = pool_.ArtistsOf(id);
      if (artists == nullptr || artists->empty() || kin(id) != Kin::Unknown) continue;
      if (std::find(out.unknown_artists.begin(), out.unknown_artists.end(), artists->front()) ==
          out.unknown_artists.end())
        out.unknown_artists.push_back(artists->front());
    }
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
      if (kin(id) == Kin::Near || met_before) out.order.push_back(id);
    }
  }
  Append(out.order, far);
  for (const auto& id : genre_pool) {
    if (kin(id) == Kin::Far) out.order.push_back(id);
  }
  return out;
}

Source::Ranked Source::rankedFor(const spotify::Seeds& seeds) const {
  // Later lists stay with the seeds of the first: its candidates in order, whatever the later
  // seed, so that a radio does not drift away from where it began.
  if (origin_) return ranked(*origin_, origin_artists_);
  const std::vector<std::string> artists = SeedArtists(seeds, pool_);
  return ranked({.tracks = {seeds.tracks.begin(), seeds.tracks.end()}, .artists = {artists.begin(), artists.end()}},
                artists);
}

std::vector<std::string> Source::pick(const spotify::Seeds& seeds, std::size_t limit) const {
  const ArtistsOf artists_of = [this](const std::string& id) { return pool_.ArtistsOf(id); };
  std::vector<std::string> order = kept_;
  const Ranked found = rankedFor(seeds);
  Append(order, found.order);
  const std::set<std::string> now(seeds.tracks.begin(), seeds.tracks.end());
  const auto skip = [&](const std::string& id) {
    return now.count(id) > 0 || handed_out_.count(id) > 0 || placed_.count(id) > 0 ||
           (origin_ && origin_->tracks.count(id) > 0);
  };
  // Kept candidates come in the order their radio left them, which shared them out already.
  return SpreadOverRadio(order, limit, artists_of, skip, tallyFor(seeds), kept_.empty() ? found.preferred : 0);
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
  Append(order, ranked(*origin_, origin_artists_).order);
  for (const auto& id : order) {
    if (out.size() == kKeptCandidates) break;
    if (origin_->tracks.count(id) > 0 || !had.insert(id).second) continue;
    const auto* artists = pool_.ArtistsOf(id);
    out.push_back({.id = id, .artists = artists != nullptr ? *artists : std::vector<std::string>{}});
  }
  return out;
}

std::vector<std::string> Source::albumsToRead(std::size_t most) const {
  const Genres genres = GenresAround(origin_ ? *origin_ : SeedSet{}, origin_artists_, pool_);
  std::vector<std::string> firsts, seconds;
  std::set<std::string> artists_had;
  auto unread = [&](const std::string& album) {
    return pool_.album_tracks.count(album) == 0 && std::find(firsts.begin(), firsts.end(), album) == firsts.end() &&
           std::find(seconds.begin(), seconds.end(), album) == seconds.end();
  };
  auto consider = [&](const std::string& id) {
    const auto album = pool_.OwnAlbumOf(id);
    const auto* artists = pool_.ArtistsOf(id);
    if (!album || artists == nullptr || artists->empty() || !unread(*album)) return;
    (artists_had.insert(artists->front()).second ? firsts : seconds).push_back(*album);
  };
  if (origin_) {
    for (const auto& id : ranked(*origin_, origin_artists_).order) {
      const Kin kin = KinOf(pool_.ArtistsOf(id), genres, pool_);
      if (kin == Kin::Near || kin == Kin::Related) consider(id);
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
  // The later lists' one gathering comes with the second list, whether or not what the first
  // left would fill it: that is mostly the first list's artists, and the new tracks are shared
  // out with it among more of them.
  const bool later_due = origin_ && gathered_ && !gathered_more_ && !adopted_;
  const bool from_gathered = !later_due && (list.size() >= limit || (adopted_ && list.size() * 2 >= limit));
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
        GatherMore(g, SeedGenres(origin_ ? origin_tracks() : seeds.tracks, artists, pool_), pool_, {});
      }
      list = pick(seeds, limit);
    } else if (first) {
      gathered_ = true;
      LearnSeeds(g, seeds, pool_);
      GatherAround(g, seeds, pool_, kRelatedRequests);
      list = pick(seeds, limit);
      // Too few artists among the best candidates to share the list out at the first turn:
      // the most played tracks of the genres that go with the seeds' genres, and the genres
      // of the artists of the other candidates, which wait behind the best for want of them.
      if (const Ranked found = rankedFor(seeds);
          found.preferred_artists * ShareOfTurn(limit) < limit && !budget.stopped()) {
        const auto artists = SeedArtists(seeds, pool_);
        std::vector<std::string> related =
            GenresAround({.tracks = {seeds.tracks.begin(), seeds.tracks.end()}, .artists = {}}, artists, pool_)
                .by_artists;
        if (related.size() > kRelatedGenres) related.resize(kRelatedGenres);
        GatherRelated(g, related, found.unknown_artists, pool_);
        list = pick(seeds, limit);
      }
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
      const auto genres = origin_ ? SeedGenres(origin_tracks(), origin_artists_, pool_)
                                  : SeedGenres(seeds.tracks, SeedArtists(seeds, pool_), pool_);
      GatherMore(g, genres, pool_, albumsToRead(kMoreAlbums));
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
  const Ranked found = rankedFor(seeds);
  ctx.log.Trace("recommendations", {{"source", "melko"},
                                    {"from", from_gathered ? "gathered" : "playlists"},
                                    {"best", std::to_string(found.preferred)},
                                    {"best_artists", std::to_string(found.preferred_artists)},
                                    {"tracks", std::to_string(out.tracks.size())},
                                    {"requests", std::to_string(sent)},
                                    {"playlists", std::to_string(pool_.playlists.size())}});
  return out;
}

}  // namespace melko::recommend
