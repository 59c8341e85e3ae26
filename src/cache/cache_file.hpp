// Reading the cache file from a folder that other users may write to.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "base/error.hpp"

namespace melko::cache {

// The largest cache file that is read; anything bigger is not a file this program wrote.
inline constexpr std::size_t kMaxCacheFileBytes = 1 << 20;

// Reads `path` only when it is a regular file, not a symbolic link, with a single link and
// owned by `owner`; anything else is an error, so a file planted by someone else is never
// followed or believed. Opening never blocks (a planted FIFO fails instead of hanging).
Result<std::string> ReadOwnFile(const std::string& path, uid_t owner);

}  // namespace melko::cache
