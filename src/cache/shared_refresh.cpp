// Sharing one request among long-running readers of the cache (followers, the desktop
// bridge): whoever finds the entry stale asks while holding a lock beside the cache file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "cache/cache.hpp"

namespace melko::cache {
namespace {

// Long enough for one request with its retries; a holder that takes longer is not waited for.
constexpr auto kLockPatience = std::chrono::seconds(20);
constexpr auto kLockRetry = std::chrono::milliseconds(20);

// An exclusive flock on `path`, taken only on a regular file of our own (a file planted by
// someone else could otherwise hold every reader back). Without the lock the reader goes on
// unlocked: it may then ask Spotify once more, which costs nothing but a request.
class RefreshLock {
 public:
  explicit RefreshLock(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd_ < 0) return;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
      Release();
      return;
    }
    const auto give_up = std::chrono::steady_clock::now() + kLockPatience;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (std::chrono::steady_clock::now() >= give_up) {
        Release();
        return;
      }
      std::this_thread::sleep_for(kLockRetry);
    }
  }
  ~RefreshLock() { Release(); }
  RefreshLock(const RefreshLock&) = delete;
  RefreshLock& operator=(const RefreshLock&) = delete;

 private:
  void Release() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the flock
    fd_ = -1;
  }
  int fd_ = -1;
};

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
    const RefreshLock lock(Root + ".lock");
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
