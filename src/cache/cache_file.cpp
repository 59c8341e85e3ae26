#include "cache/cache_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace melko::cache {
namespace {

Error Refused(const std::string& path, const std::string& why) { return Error("read " + path + ": " + why); }

// Closes the descriptor on every way out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

Result<std::string> ReadOwnFile(const std::string& path, uid_t owner) {
  // O_NOFOLLOW refuses a link in the last component; O_NONBLOCK keeps a FIFO from blocking
  // the open, and the type check below then refuses it.
  const Fd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    const int err = errno;
    if (err == ELOOP) return Refused(path, "is a symbolic link");
    return Refused(path, std::strerror(err));
  }
  // Checked on the open descriptor, so the file cannot be swapped between check and read.
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return Refused(path, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return Refused(path, "not a regular file");
  if (st.st_uid != owner) return Refused(path, "owned by user " + std::to_string(st.st_uid));
  // The file is always written by renaming a fresh file into place, so a second name means
  // someone else linked it there.
  if (st.st_nlink != 1) return Refused(path, "has " + std::to_string(st.st_nlink) + " links");
  if (static_cast<std::size_t>(st.st_size) > kMaxCacheFileBytes) return Refused(path, "too large");

  std::string content;
  content.reserve(static_cast<std::size_t>(st.st_size));
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd.get(), buf, sizeof buf);
    if (n > 0) {
      content.append(buf, static_cast<std::size_t>(n));
      if (content.size() > kMaxCacheFileBytes) return Refused(path, "too large");
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      return Refused(path, std::strerror(errno));
    }
  }
  return content;
}

}  // namespace melko::cache
