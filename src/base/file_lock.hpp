// An exclusive lock shared by every melko process: flock on a lock file.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "base/error.hpp"

namespace melko {

// The reason of the error Acquire gives when its patience ran out.
inline constexpr const char* kLockTimedOut = "LOCK_TIMED_OUT";

class FileLock {
 public:
  struct Wait {
    std::chrono::milliseconds patience;
    // Asked between tries; when it says so the wait ends with an empty lock.
    std::function<bool()> stop = nullptr;
    // Refuses a lock file that is not a regular file of this user's: one planted in a shared
    // directory could otherwise hold every reader back.
    bool own_file_only = false;
  };

  // Waits up to `patience` for the lock on `path` (created, owner-only, when missing).
  static Result<FileLock> Acquire(const std::string& path, std::chrono::milliseconds patience);
  static Result<FileLock> Acquire(const std::string& path, const Wait& wait);
  // Takes the lock only when it is free at once; an empty lock when another process holds it.
  static Result<FileLock> TryAcquire(const std::string& path);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  bool held() const { return fd_ >= 0; }

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace melko
