#include "base/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace melko {
namespace {

Error SysError(const std::string& op, const std::string& path, int err) {
  return Error(op + " " + path + ": " + std::strerror(err));
}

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

std::string Folder(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string TemporaryName(const std::string& path) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  return path + ".tmp" + std::to_string(getpid()) + "." + std::to_string(rng() % 1000000007);
}

Status WriteAll(int fd, const std::string& content, const std::string& path) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SysError("write", path, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// An unnamed file in the folder of `path`, or -1 where the file system has none.
int OpenUnnamed(const std::string& path, mode_t mode) {
  return open(Folder(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

// Gives the complete unnamed file a temporary name; the rename that follows replaces `path`.
bool NameUnnamed(int fd, const std::string& tmp) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Puts the complete temporary file in place of `path`.
Status ReplaceWith(const std::string& tmp, const std::string& path) {
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    unlink(tmp.c_str());
    return SysError("rename", path, err);
  }
  return {};
}

}  // namespace

Result<std::string> ReadFile(const std::string& path, const ReadRules& rules) {
  // O_NONBLOCK keeps a FIFO from blocking the open; the type check below then refuses it.
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  if (!rules.follow_links) flags |= O_NOFOLLOW;
  const Fd fd(open(path.c_str(), flags));
  if (fd.get() < 0) {
    const int err = errno;
    if (err == ELOOP && !rules.follow_links) return Refused(path, "is a symbolic link");
    return Refused(path, std::strerror(err));
  }
  // Checked on the open descriptor, so the file cannot be swapped between check and read.
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return Refused(path, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return Refused(path, "not a regular file");
  if (rules.owner && st.st_uid != *rules.owner) return Refused(path, "owned by user " + std::to_string(st.st_uid));
  // Files are always written by renaming a fresh file into place, so a second name means
  // someone else linked it there.
  if (rules.single_link && st.st_nlink != 1) return Refused(path, "has " + std::to_string(st.st_nlink) + " links");
  const std::string too_large = "larger than " + std::to_string(rules.max_bytes) + " bytes";
  if (static_cast<std::size_t>(st.st_size) > rules.max_bytes) return Refused(path, too_large);

  std::string content;
  content.reserve(static_cast<std::size_t>(st.st_size));
  char buf[8192];
  for (;;) {
    const ssize_t n = read(fd.get(), buf, sizeof buf);
    if (n > 0) {
      content.append(buf, static_cast<std::size_t>(n));
      // The file may grow while it is read.
      if (content.size() > rules.max_bytes) return Refused(path, too_large);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      return Refused(path, std::strerror(errno));
    }
  }
  return content;
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

Status MakeFolders(const std::string& dir) {
  for (std::size_t at = dir.find('/', 1);; at = dir.find('/', at + 1)) {
    const std::string part = at == std::string::npos ? dir : dir.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return SysError("cannot make", part, errno);
    if (at == std::string::npos) break;
  }
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Error(dir + " is no folder");
  return {};
}

Status WriteFileAtomic(const std::string& path, const std::string& content, mode_t mode) {
  const std::string tmp = TemporaryName(path);
  {
    // Written without a name, so a write killed half-way leaves nothing on disk.
    const Fd fd(OpenUnnamed(path, mode));
    if (fd.get() >= 0) {
      // The umask may have narrowed the mode; the file's mode is part of its contract.
      if (fchmod(fd.get(), mode) != 0) return SysError("chmod", path, errno);
      if (auto written = WriteAll(fd.get(), content, path); !written) return written.error();
      if (NameUnnamed(fd.get(), tmp)) return ReplaceWith(tmp, path);
      // Without /proc the file cannot be named: write a named one instead.
    }
  }
  // File systems without unnamed files.
  const Fd fd(open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
  if (fd.get() < 0) return SysError("open", path, errno);
  Status written = fchmod(fd.get(), mode) == 0 ? WriteAll(fd.get(), content, path) : SysError("chmod", path, errno);
  if (!written) {
    unlink(tmp.c_str());
    return written.error();
  }
  return ReplaceWith(tmp, path);
}

Result<PreparedWrite> PreparedWrite::Prepare(const std::string& path, mode_t mode, std::size_t reserve) {
  std::string named;
  int fd = OpenUnnamed(path, mode);
  if (fd >= 0 && access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) != 0) {
    close(fd);  // without /proc it could not be named later
    fd = -1;
    errno = EOPNOTSUPP;
  }
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // File systems without unnamed files.
    named = TemporaryName(path);
    fd = open(named.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  }
  if (fd < 0) return SysError("create a file in", Folder(path), errno);
  PreparedWrite prepared(path, fd, named);
  if (fchmod(fd, mode) != 0) return SysError("chmod", path, errno);
  // Real bytes, not a size: only written blocks are sure to be there on every file system.
  if (auto written = WriteAll(fd, std::string(reserve, '\n'), Folder(path)); !written) return written.error();
  if (fsync(fd) != 0) return SysError("write", Folder(path), errno);
  return prepared;
}

PreparedWrite::PreparedWrite(PreparedWrite&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), named_(std::move(other.named_)) {
  other.fd_ = -1;
  other.named_.clear();
}

PreparedWrite::~PreparedWrite() {
  if (fd_ >= 0) close(fd_);
  if (!named_.empty()) unlink(named_.c_str());
}

Status PreparedWrite::Commit(const std::string& content) {
  if (fd_ < 0) return Error("write " + path_ + ": already written");
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = pwrite(fd_, content.data() + done, content.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return SysError("write", path_, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (ftruncate(fd_, static_cast<off_t>(content.size())) != 0) return SysError("write", path_, errno);
  std::string tmp = named_;
  if (tmp.empty()) {
    tmp = TemporaryName(path_);
    if (!NameUnnamed(fd_, tmp)) return SysError("name a new file for", path_, errno);
  }
  close(fd_);
  fd_ = -1;
  named_.clear();  // the rename below takes the name, or removes it on failure
  return ReplaceWith(tmp, path_);
}

void RemoveStaleTemporaries(const std::string& path) {
  const std::string folder = Folder(path);
  const auto slash = path.rfind('/');
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) {
      unlinkat(dirfd(dir), entry->d_name, 0);
    }
  }
  closedir(dir);
}

std::string JoinPath(const std::string& base, const std::string& leaf) {
  if (base.empty()) return leaf;
  if (base.back() == '/') return base + leaf;
  return base + "/" + leaf;
}

}  // namespace melko
