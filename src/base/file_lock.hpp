// An exclusive lock shared by every melko process: flock on a lock file.
#pragma once

#include <chrono>
#include <string>

#include "base/error.hpp"

namespace melko {

class FileLock {
 public:
  // Waits up to `patience` for the lock on `path` (created, owner-only, when missing).
  static Result<FileLock> Acquire(const std::string& path, std::chrono::milliseconds patience);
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
