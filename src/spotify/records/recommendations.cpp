/*
 * Decodes recommendation seeds and their tracks, each list staying empty when its member is
 * missing.
 */
#include "spotify/records/recommendations.hpp"

#include "spotify/records/json_reader.hpp"

namespace melko::spotify {

void from_json(const nlohmann::json& j, RecommendationSeed& out) {
  const json_reader::ObjectReader r(j);
  r("afterFilteringSize", out.after_filtering_size);
  r("afterRelinkingSize", out.after_relinking_size);
  r("href", out.href);
  r("id", out.id);
  r("initialPoolSize", out.initial_pool_size);
  r("type", out.type);
}

void from_json(const nlohmann::json& j, Recommendations& out) {
  const json_reader::ObjectReader r(j);
  // A null seed is an error, reported as recommendations.seeds[0]: expected object, got null.
  r("seeds", out.seeds);
  r("tracks", out.tracks);
}

}  // namespace melko::spotify
