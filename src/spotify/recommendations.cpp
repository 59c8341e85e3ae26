/*
 * Asks the service for tracks that resemble a few seed tracks and artists. GetRecommendations has
 * CheckSeeds refuse a bad seed count before anything is sent, joins each kind of seed into one
 * query value, and rewords a 404 into an explanation.
 */
#include "spotify/recommendations.hpp"

#include "spotify/call.hpp"

namespace melko::spotify {
namespace {

// The comma goes before an id once `out` holds text, so {"a", "b"} gives "a,b" without a trailing
// comma.
std::string Join(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) out += (out.empty() ? "" : ",") + id;
  return out;
}

}  // namespace

Status CheckSeeds(const Seeds& seeds) {
  // Tracks and artists share one allowance: 3 and 2 pass, 3 and 3 make 6 and are refused.
  const std::size_t count = seeds.tracks.size() + seeds.artists.size();
  if (count == 0) return Error("spotify: at least one seed is required");
  if (count > kMaxSeeds) return Error("spotify: exceeded maximum of " + std::to_string(kMaxSeeds) + " seeds");
  return {};
}

Result<Recommendations> GetRecommendations(const Client& client, const gctx::Context& ctx, const Seeds& seeds,
                                           int limit) {
  if (auto checked = CheckSeeds(seeds); !checked) return checked.error();
  Query query{{"limit", std::to_string(limit)}};
  // A kind without seeds is left out, so no empty parameter is sent; CheckSeeds has ensured that
  // at least one kind is present.
  if (!seeds.tracks.empty()) query.emplace_back("seed_tracks", Join(seeds.tracks));
  if (!seeds.artists.empty()) query.emplace_back("seed_artists", Join(seeds.artists));
  auto answer = CallAs<Recommendations>(client, ctx, "GET", "recommendations", query);
  // Only a 404 is reworded, with the original error handed to Wrap; other failures go back
  // unchanged.
  if (!answer && answer.error().http_status() == 404) {
    return Error::Wrap(
        "spotify: this Spotify application has no access to recommendations, which radios are built from "
        "(Spotify stopped offering them to applications registered after November 2024) (%w)",
        answer.error());
  }
  return answer;
}

}  // namespace melko::spotify
