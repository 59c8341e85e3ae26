// Searching the catalogue.
#pragma once

#include <string>

#include "base/error.hpp"
#include "gctx/context.hpp"
#include "spotify/client.hpp"
#include "spotify/records/search.hpp"

namespace melko::spotify {

// GET search for the comma-separated `types`; a page larger than the service accepts is
// fetched in parts and joined.
Result<SearchResult> Search(const Client& client, const gctx::Context& ctx, const std::string& query,
                            const std::string& types, int limit, int offset);

}  // namespace melko::spotify
