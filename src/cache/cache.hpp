// The status cache: short-lived texts in one small JSON file in the temporary folder,
// shared without locking by every melko process of the user.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/wall_time.hpp"
#include "gctx/log.hpp"

namespace melko::cache {

// One cached text, valid up to and including Expire.
struct CacheEntry {
  WallTime Expire;
  std::string Value;

  bool operator==(const CacheEntry&) const = default;
};

// Cache key to entry, as the file holds them.
using Entries = std::map<std::string, CacheEntry>;

// Computes the text to cache. Its failure goes back to the caller and nothing is stored.
using Producer = std::function<Result<std::string>()>;

// The cache file's name inside the temporary folder, and its mode.
inline constexpr std::string_view kFileName = "melko.cache";
inline constexpr mode_t kFileMode = 0600;

// Where a cache meets the outside world. The defaults are the real ones; tests pass their own.
struct CacheOptions {
  std::shared_ptr<const Clock> clock;        // nullptr: the system clock
  const gctx::ConsoleLogger* log = nullptr;  // nullptr: the package-level console logger
  std::optional<uid_t> owner;                // the only owner whose file is read; nullopt: this user
};

class Cache {
 public:
  explicit Cache(std::string root, CacheOptions options = {});

  // Full path of the cache file. Nothing else is held: every call reads the file anew.
  std::string Root;

  // The key's text while it has not expired, without calling the producer or writing the
  // file; otherwise the result of Do.
  Result<std::string> GetOrDo(const std::string& key, const Producer& producer,
                              std::chrono::nanoseconds lifetime) const;
  // Calls the producer and stores its text; the empty text when there is no producer.
  Result<std::string> Do(const std::string& key, const Producer& producer, std::chrono::nanoseconds lifetime) const;
  // The key's entry while it has not expired; an error otherwise. Asks nothing, writes nothing.
  Result<CacheEntry> Fresh(const std::string& key, std::chrono::nanoseconds lifetime) const;
  // GetOrDo for long-running readers that share one request among processes: the look and
  // the request run under a lock beside the file, so a second reader waits for the first
  // one's answer instead of asking too. The entry tells when the value was stored.
  Result<CacheEntry> GetEntryOrDoShared(const std::string& key, const Producer& producer,
                                        std::chrono::nanoseconds lifetime) const;
  // Stores `value` under `key` for `lifetime`, keeping the other keys. A file that cannot be
  // read starts an empty map; a failed write is traced. Always returns `value`.
  Result<std::string> Put(const std::string& key, const std::string& value, std::chrono::nanoseconds lifetime) const;

  // The entries in the file. A missing, untrusted, unreadable or malformed file is an error.
  Result<Entries> load() const;
  // Replaces the whole file with `entries` (never through a link planted at Root).
  Status save(const Entries& entries) const;

 private:
  WallTime Now() const;
  const gctx::ConsoleLogger& log() const;

  CacheOptions options_;
};

// The cache file in `tmp_dir`, the temporary folder chosen by the TMPDIR rule (Settings
// applies it); an empty `tmp_dir` means /tmp.
Cache DefaultCache(const std::string& tmp_dir, CacheOptions options = {});

// The file's compact JSON: {"<key>":{"e":"<RFC 3339, local zone>","v":"<text>"},...}.
Result<std::string> EncodeEntries(const Entries& entries);
// The reverse. `null` is an empty map; any other shape is an error.
Result<Entries> DecodeEntries(std::string_view text);

}  // namespace melko::cache
