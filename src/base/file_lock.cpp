#include "base/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace melko {
namespace {

Result<int> OpenLockFile(const std::string& path) {
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0600);
  // flock needs no write access: an existing lock file in a read-only folder still serves.
  const int err = errno;
  if (fd < 0 && (err == EROFS || err == EACCES)) fd = open(path.c_str(), O_RDONLY | kFlags);
  if (fd < 0) return Error("lock " + path + ": " + std::strerror(err));
  return fd;
}

}  // namespace

Result<FileLock> FileLock::Acquire(const std::string& path, std::chrono::milliseconds patience) {
  return Acquire(path, Wait{.patience = patience});
}

Result<FileLock> FileLock::Acquire(const std::string& path, const Wait& wait) {
  auto fd = OpenLockFile(path);
  if (!fd) return fd.error();
  FileLock lock(*fd);  // closes the file on every way out until the flock is taken
  if (wait.own_file_only) {
    struct stat st {};
    if (fstat(lock.fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
      return Error("lock " + path + ": not a regular file of this user's");
    }
  }
  // Polled rather than blocking, so that a process stopped while holding the lock (Ctrl+Z)
  // costs a bounded wait, not a hang, and so that the wait can be stopped.
  const auto deadline = std::chrono::steady_clock::now() + wait.patience;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (flock(lock.fd_, LOCK_EX | LOCK_NB) == 0) return lock;
    const int err = errno;
    if (err != EWOULDBLOCK && err != EINTR) return Error("lock " + path + ": " + std::strerror(err));
    if (wait.stop && wait.stop()) return FileLock(-1);
    if (std::chrono::steady_clock::now() >= deadline) {
      return Error("lock " + path + ": another melko process has held it for " +
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait.patience).count()) + " s")
          .set_reason(kLockTimedOut);
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

Result<FileLock> FileLock::TryAcquire(const std::string& path) {
  auto fd = OpenLockFile(path);
  if (!fd) return fd.error();
  if (flock(*fd, LOCK_EX | LOCK_NB) == 0) return FileLock(*fd);
  const int err = errno;
  close(*fd);
  if (err == EWOULDBLOCK) return FileLock(-1);
  return Error("lock " + path + ": " + std::strerror(err));
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);  // closing the descriptor releases the lock
}

}  // namespace melko
