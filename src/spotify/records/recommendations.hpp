// The answer of GET recommendations (served only to apps with the older, wider access).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "spotify/records/track.hpp"

namespace melko::spotify {

// How one seed fared; the service spells these members in camel case.
struct RecommendationSeed {
  static constexpr std::string_view kJsonName = "recommendation_seed";
  int after_filtering_size = 0;  // "afterFilteringSize"
  int after_relinking_size = 0;  // "afterRelinkingSize"
  std::optional<std::string> href;
  std::string id;
  int initial_pool_size = 0;  // "initialPoolSize"
  std::string type;           // artist, track or genre
};

struct Recommendations {
  static constexpr std::string_view kJsonName = "recommendations";
  std::vector<RecommendationSeed> seeds;
  std::vector<Track> tracks;
};

void from_json(const nlohmann::json& j, RecommendationSeed& out);
void from_json(const nlohmann::json& j, Recommendations& out);

}  // namespace melko::spotify
