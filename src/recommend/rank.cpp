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

std::vector<std::string> SpreadOverRadio(const std::vector<std::string>& ranked, std::size_t limit,
                                         const ArtistsOf& artists_of,
                                         const std::function<bool(const std::string&)>& skip,
                                         const ArtistTally& tally) {
  const std::size_t most_in_list = ArtistShare(tally.total + limit);
  std::map<std::string, std::size_t> placed = tally.count;
  std::unordered_set<std::string> taken;
  std::vector<std::string> out;
  for (const auto& id : ranked) {
    if (out.size() >= limit) break;
    if (taken.count(id) > 0 || skip(id)) continue;
    const std::vector<std::string>* artists = artists_of(id);
    if (artists != nullptr) {
      // Every hundred tracks of the radio after its first hold at most a tenth more of one
      // artist: ten up to the 101st track (the seed and the hundred after it), twenty up to
      // the 201st, and so on.
      const std::size_t position = tally.total + out.size();
      const std::size_t hundreds = position == 0 ? 1 : (position - 1) / kHundred + 1;
      const std::size_t most = std::min(most_in_list, kPerHundred * hundreds);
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

}  // namespace melko::recommend
