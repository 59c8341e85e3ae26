/*
 * Decodes a cursor pair; a missing or null marker keeps its prior value.
 */
#include "spotify/records/paging.hpp"

namespace melko::spotify {

void from_json(const nlohmann::json& j, Cursors& out) {
  const json_reader::ObjectReader r(j);
  r("after", out.after);
  r("before", out.before);
}

}  // namespace melko::spotify
