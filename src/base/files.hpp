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

// Makes every missing folder of the absolute path `dir`, private to the user (0700); those there
// already stay as they are. An error when one cannot be made, or when `dir` itself is not a
// folder (a link planted in its place included).
Status MakeFolders(const std::string& dir);

// Replaces `path` with `content`: the data goes to an unnamed file in the same folder, which
// is given a name only once it is complete and is then renamed over the old file, so readers
// see either the old or the new content and a killed write leaves no copy behind.
Status WriteFileAtomic(const std::string& path, const std::string& content, mode_t mode);

// A replacement of `path` made ready before its content is known: an unnamed file in the
// folder that already holds `reserve` bytes. Preparing proves that the folder takes a new
// file of that size (not full, not read-only); Commit then only overwrites blocks the file
// already has before it renames it into place. Dropped without Commit, it leaves nothing.
class PreparedWrite {
 public:
  static Result<PreparedWrite> Prepare(const std::string& path, mode_t mode, std::size_t reserve);
  PreparedWrite(PreparedWrite&& other) noexcept;
  PreparedWrite& operator=(PreparedWrite&&) = delete;
  PreparedWrite(const PreparedWrite&) = delete;
  ~PreparedWrite();

  // Puts `content` in place of the file, as WriteFileAtomic does. Content beyond the reserve
  // may still meet a full disk; the old file then stays as it was.
  Status Commit(const std::string& content);

 private:
  PreparedWrite(std::string path, int fd, std::string named)
      : path_(std::move(path)), fd_(fd), named_(std::move(named)) {}
  std::string path_;
  int fd_ = -1;
  std::string named_;  // the temporary name where the file system has no unnamed files
};

// Removes what an interrupted WriteFileAtomic of `path` may have left: "<name>.tmp*" files
// beside it. Call it only while no other writer of `path` can be at work.
void RemoveStaleTemporaries(const std::string& path);

// Joins two path pieces with one slash; an empty base gives `leaf` alone.
std::string JoinPath(const std::string& base, const std::string& leaf);

}  // namespace melko
