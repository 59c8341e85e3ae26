/*
 * Expresses the cache file's ownership, link and size rules as a single ReadFile call.
 */
#include "cache/cache_file.hpp"

#include "base/files.hpp"

namespace melko::cache {

Result<std::string> ReadOwnFile(const std::string& path, uid_t owner) {
  return ReadFile(
      path, ReadRules{.max_bytes = kMaxCacheFileBytes, .follow_links = false, .owner = owner, .single_link = true});
}

}  // namespace melko::cache
