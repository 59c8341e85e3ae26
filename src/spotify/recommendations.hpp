// Recommendations, the source of the radios.
#pragma once

#include <string>
#include <vector>

#include "base/error.hpp"
#include "gctx/context.hpp"
#include "spotify/client.hpp"
#include "spotify/records/recommendations.hpp"

namespace melko::spotify {

struct Seeds {
  std::vector<std::string> tracks;
  std::vector<std::string> artists;
};

inline constexpr int kMaxSeeds = 5;

// Refuses a request without seeds or with more than five in all.
Status CheckSeeds(const Seeds& seeds);

// GET recommendations with 1 to 5 seeds in all (checked before any request). When the
// application has no access to recommendations the error says so plainly.
Result<Recommendations> GetRecommendations(const Client& client, const gctx::Context& ctx, const Seeds& seeds,
                                           int limit);

}  // namespace melko::spotify
