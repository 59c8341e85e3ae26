// Whole-file reads and replacing writes.
#pragma once

#include <string>
#include <sys/types.h>

#include "base/error.hpp"

namespace melko {

// Reads the whole file. The error text names the path and the system's reason.
Result<std::string> ReadFile(const std::string& path);

// True when the path exists (stat succeeds).
bool PathExists(const std::string& path);

// Replaces `path` with `content`: writes a temporary file in the same folder with `mode`,
// then renames it over the old file, so readers see either the old or the new content.
Status WriteFileAtomic(const std::string& path, const std::string& content, mode_t mode);

// Joins two path pieces with one slash; an empty base gives `leaf` alone.
std::string JoinPath(const std::string& base, const std::string& leaf);

}  // namespace melko
