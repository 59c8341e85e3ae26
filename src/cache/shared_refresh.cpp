// Sharing one request among long-running readers of the cache (followers, the desktop
// bridge): whoever finds the entry stale asks while holding a lock beside the cache file.
#include <chrono>

#include "base/file_lock.hpp"
#include "cache/cache.hpp"

namespace melko::cache {
namespace {

// Long enough for one request with its retries; a holder that takes longer is not waited for.
constexpr auto kLockPatience = std::chrono::seconds(20);

}  // namespace

Result<CacheEntry> Cache::GetEntryOrDoShared(const std::string& key, const Producer& producer,
                                             std::chrono::nanoseconds lifetime) const {
  // A fresh entry needs no lock: look first with a producer that only notes the miss.
  bool missed = false;
  auto value = GetOrDo(
      key,
      [&]() -> Result<std::string> {
        missed = true;
        return Error("cache: stale");
      },
      lifetime);
  if (missed) {
    // Only on a regular file of our own (a file planted by someone else could otherwise hold
    // every reader back). Without the lock the reader goes on unlocked: it may then ask
    // Spotify once more, which costs nothing but a request.
    const auto lock = FileLock::Acquire(Root + ".lock", {.patience = kLockPatience, .own_file_only = true});
    // Another reader may have stored a fresh value while this one waited for the lock.
    value = GetOrDo(key, producer, lifetime);
  }
  if (!value) return value.error();
  // The stored entry says when its value was produced; a file that could not be written
  // leaves only the value, produced just now.
  if (auto entries = load(); entries) {
    if (const auto it = entries->find(key); it != entries->end() && it->second.Value == *value) return it->second;
  }
  return CacheEntry{.Expire = Now().Plus(lifetime), .Value = *value};
}

}  // namespace melko::cache
