// Whole-file reads and replacing writes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

#include "base/error.hpp"

namespace melko {

// melko's own files are small; anything bigger is not one of them.
inline constexpr std::size_t kMaxLocalFileBytes = 1 << 20;

// What a read accepts beyond "a regular file of at most max_bytes".
struct ReadRules {
  std::size_t max_bytes = kMaxLocalFileBytes;
  bool follow_links = true;    // false: a symbolic link in the last component is refused
  std::optional<uid_t> owner;  // set: the file must belong to this user
  bool single_link = false;    // true: a file with a second hard link is refused
};

// Reads the whole file, but only a regular file within the rules: a FIFO, a device or a
// file past the size cap is an error at once, never a hang. The error text names the path
// and the reason.
Result<std::string> ReadFile(const std::string& path, const ReadRules& rules = {});

// True when the path exists (stat succeeds).
bool PathExists(const std::string& path);

// Replaces `path` with `content`: the data goes to an unnamed file in the same folder, which
// is given a name only once it is complete and is then renamed over the old file, so readers
// see either the old or the new content and a killed write leaves no copy behind.
Status WriteFileAtomic(const std::string& path, const std::string& content, mode_t mode);

// Removes what an interrupted WriteFileAtomic of `path` may have left: "<name>.tmp*" files
// beside it. Call it only while no other writer of `path` can be at work.
void RemoveStaleTemporaries(const std::string& path);

// Joins two path pieces with one slash; an empty base gives `leaf` alone.
std::string JoinPath(const std::string& base, const std::string& leaf);

}  // namespace melko
