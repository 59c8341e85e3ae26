#include "recommend/rank.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace melko::recommend {
namespace {

constexpr double kSeedBonus = 0.1;  // for holding a seed track itself
constexpr std::size_t kSeedArtistTracks = 2;
constexpr std::size_t kHundred = 100;
constexpr std::size_t kPerHundred = 10;
constexpr std::size_t kTurnPerHundred = 2;  // tracks an artist gets in each turn of a list

bool BySeedArtist(const std::vector<std::string>* artists, const SeedSet& seeds) {
  if (artists == nullptr) return false;
  return std::any_of(artists->begin(), artists->end(),
                     [&](const std::string& a) { return seeds.artists.count(a) > 0; });
}

}  // namespace

std::vector<std::string> RankNeighbours(const std::vector<PlaylistTracks>& playlists, const SeedSet& seeds,
                                        const ArtistsOf& artists_of) {
  std::unordered_map<std::string, int> holding;  // playlists read that hold the track
  std::unordered_map<std::string, double> shared;
  for (const auto& playlist : playlists) {
    // A track listed twice in one playlist counts once.
    const std::unordered_set<std::string> tracks(playlist.track_ids.begin(), playlist.track_ids.end());
    bool holds_seed = false;
    std::size_t by_seed_artists = 0;
    for (const auto& id : tracks) {
      ++holding[id];
      holds_seed = holds_seed || seeds.tracks.count(id) > 0;
      if (BySeedArtist(artists_of(id), seeds)) ++by_seed_artists;
    }
    // One track of a seed artist among many is as likely chance as taste.
    if (!holds_seed && by_seed_artists < kSeedArtistTracks) continue;
    // A playlist made around the seeds (a good part of it by their artists) says much more
    // about them than one where a seed artist turns up once among fifty others.
    const double share = static_cast<double>(by_seed_artists) / static_cast<double>(tracks.size());
    const double weight = share + (holds_seed ? kSeedBonus : 0.0);
    for (const auto& id : tracks) shared[id] += weight;
  }
  const double read = static_cast<double>(playlists.size());
  std::vector<std::pair<double, std::string>> scored;
  for (const auto& [id, weight] : shared) {
    if (seeds.tracks.count(id) > 0) continue;
    const double rarity = std::log((read + 1.0) / static_cast<double>(holding[id]));
    scored.emplace_back(weight * rarity * rarity, id);
  }
  std::sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return a.second < b.second;
  });
  std::vector<std::string> ranked;
  ranked.reserve(scored.size());
  for (auto& [score, id] : scored) ranked.push_back(std::move(id));
  return ranked;
}

std::size_t ArtistShare(std::size_t limit) { return std::max<std::size_t>(1, limit / 10); }

std::vector<std::string> SpreadArtists(const std::vector<std::string>& ranked, std::size_t limit,
                                       const ArtistsOf& artists_of,
                                       const std::function<bool(const std::string&)>& skip) {
  const std::size_t most = ArtistShare(limit);
  std::map<std::string, std::size_t> placed;
  std::unordered_set<std::string> taken;
  std::vector<std::string> out;
  for (const auto& id : ranked) {
    if (out.size() >= limit) break;
    if (taken.count(id) > 0 || skip(id)) continue;
    const std::vector<std::string>* artists = artists_of(id);
    if (artists != nullptr) {
      const bool full =
          std::any_of(artists->begin(), artists->end(), [&](const std::string& a) { return placed[a] >= most; });
      if (full) continue;
      for (const auto& a : *artists) ++placed[a];
    }
    taken.insert(id);
    out.push_back(id);
  }
  return out;
}

void ArtistTally::Add(const std::vector<std::string>* artists) {
  ++total;
  if (artists == nullptr) return;
  for (const auto& a : *artists) ++count[a];
}

std::size_t ShareOfTurn(std::size_t limit) {
  return std::max<std::size_t>(1, (limit * kTurnPerHundred + kHundred / 2) / kHundred);
}

std::vector<std::string> SpreadOverRadio(const std::vector<std::string>& ranked, std::size_t limit,
                                         const ArtistsOf& artists_of,
                                         const std::function<bool(const std::string&)>& skip, const ArtistTally& tally,
                                         std::size_t preferred) {
  const std::size_t most_in_list = ArtistShare(tally.total + limit);
  std::map<std::string, std::size_t> placed = tally.count;  // over the radio
  std::map<std::string, std::size_t> in_list;               // in this list
  std::unordered_set<std::string> taken;
  std::vector<std::string> out;
  // One pass over the first `end` of `ranked`; `turn` (when not 0) bounds each artist's
  // tracks in this list.
  auto take = [&](std::size_t end, std::size_t turn) {
    for (std::size_t i = 0; i < end && out.size() < limit; ++i) {
      const std::string& id = ranked[i];
      if (taken.count(id) > 0 || skip(id)) continue;
      const std::vector<std::string>* artists = artists_of(id);
      if (artists != nullptr) {
        // Every hundred tracks of the radio after its first hold at most a tenth more of one
        // artist: ten up to the 101st track (the seed and the hundred after it), twenty up to
        // the 201st, and so on.
        const std::size_t position = tally.total + out.size();
        const std::size_t hundreds = position == 0 ? 1 : (position - 1) / kHundred + 1;
        const std::size_t most = std::min(most_in_list, kPerHundred * hundreds);
        const bool full = std::any_of(artists->begin(), artists->end(), [&](const std::string& a) {
          return placed[a] >= most || (turn > 0 && in_list[a] >= turn);
        });
        if (full) continue;
        for (const auto& a : *artists) {
          ++placed[a];
          ++in_list[a];
        }
      }
      taken.insert(id);
      out.push_back(id);
    }
  };
  const std::size_t best = std::min(preferred, ranked.size());
  if (best > 0) {
    const std::size_t share = ShareOfTurn(limit);
    for (std::size_t turn = share; out.size() < limit; turn += share) {
      take(best, turn);
      if (turn >= most_in_list) break;
    }
  }
  take(ranked.size(), 0);
  return out;
}

}  // namespace melko::recommend
