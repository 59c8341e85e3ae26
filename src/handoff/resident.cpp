/*
 * Runs a background thread that serves commands arriving on a Unix socket. Run competes for a lock
 * file; the process that gets it goes on to Own, which makes the socket and starts the first
 * worker. Workers take turns in Accept, and each then reads, runs and answers its connection in
 * Handle while another waits for the next. Stopping goes the other way: the destructor raises the
 * flag and wakes everyone, Own joins the workers and removes the socket, and Run gives up the
 * lock.
 */
#include "handoff/resident.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

#include "handoff/socket_dir.hpp"

namespace melko::handoff {
namespace {

using Clock = std::chrono::steady_clock;

std::string Errno(const std::string& what) { return "handoff: " + what + ": " + std::strerror(errno); }

}  // namespace

Resident::Resident(ResidentOptions options, ServeFunction serve)
    : options_(std::move(options)), serve_(std::move(serve)) {
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { Run(); });
}

Resident::~Resident() {
  {
    // Set under the mutex so that Run or Own cannot test the flag, miss the notification and then
    // go to sleep.
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (wake_fd_ >= 0) {
    // Nobody reads the eventfd, so it stays readable and wakes whichever poll comes next as well.
    const std::uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
  }
  thread_.join();
  // Only after the join, since workers poll this descriptor until they end.
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

void Resident::Log(const std::string& message) const {
  if (options_.log) options_.log(message);
}

void Resident::Run() {
  if (auto prepared = PrepareDir(options_.dir); !prepared) {
    Log(prepared.error().message());
    return;
  }
  const std::string lock_path = options_.dir + "/" + kLockName;
  const int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0) {
    Log(Errno("cannot open " + lock_path));
    return;
  }
  // The lock says who owns the socket; it goes with its owner, however that ends.
  for (;;) {
    // Tried without blocking and repeated every standby_poll, so a waiting process notices a stop
    // and takes over once the owner is gone.
    if (::flock(lock_fd, LOCK_EX | LOCK_NB) == 0) {
      Own();
      // Own returns on a stop or a failed setup; in both cases the lock is given up and not tried
      // for again.
      break;
    }
    std::unique_lock lock(mu_);
    if (wake_.wait_for(lock, options_.standby_poll, [this] { return stopping_.load(); })) break;
  }
  ::close(lock_fd);
}

void Resident::Own() {
  const std::string path = SocketPath(options_.dir);
  // Holding the lock, whatever socket is there is a dead owner's: it answers no one.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      Log("handoff: " + path + " is not a socket; not serving");
      return;
    }
    ::unlink(path.c_str());
  }
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Equal length is too long as well: the copy below includes the terminating zero.
  if (path.size() >= sizeof addr.sun_path) {
    Log("handoff: the socket path is too long: " + path);
    return;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd < 0) {
    Log(Errno("cannot make a socket"));
    return;
  }
  // The mode is narrowed before listen, because connecting to a bound socket that does not listen
  // yet is refused.
  if (::bind(listen_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::chmod(path.c_str(), 0600) != 0 || ::listen(listen_fd, 16) != 0) {
    Log(Errno("cannot listen on " + path));
    ::close(listen_fd);
    return;
  }
  struct stat mine {};
  ::lstat(path.c_str(), &mine);
  owner_ = true;
  if (options_.on_owner) options_.on_owner();

  {
    std::lock_guard lock(pool_mu_);
    listen_fd_ = listen_fd;
    // Counted before the thread starts, as Work begins by expecting to be included in idle_.
    ++idle_;
    workers_.emplace_back([this] { Work(); });  // the first to take connections
  }
  {
    std::unique_lock lock(mu_);
    wake_.wait(lock, [this] { return stopping_.load(); });
  }
  // Joins the workers, including those in the middle of a run, before the descriptor they poll is
  // closed.
  StopWorkers();
  owner_ = false;
  ::close(listen_fd);
  // Remove the socket only while it is still the one made here.
  struct stat now {};
  if (::lstat(path.c_str(), &now) == 0 && now.st_ino == mine.st_ino && now.st_dev == mine.st_dev) {
    ::unlink(path.c_str());
  }
}

// Called by one worker at a time, guarded by taking_. Returns a connection whose peer has the
// expected uid, or -1 once stopping.
int Resident::Accept() {
  while (!stopping_) {
    pollfd fds[2] = {{.fd = listen_fd_, .events = POLLIN, .revents = 0},
                     {.fd = wake_fd_, .events = POLLIN, .revents = 0}};
    // The timeout bounds the wait, so stopping_ is looked at again even without a wake-up.
    const int ready = ::poll(fds, 2, 1000);
    if (ready < 0 && errno != EINTR) {
      Log(Errno("poll"));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    if (ready <= 0 || (fds[0].revents & POLLIN) == 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    // The client may have gone since the poll; the socket is non-blocking, so this fails instead
    // of hanging.
    if (fd < 0) continue;
    ucred peer{};
    socklen_t len = sizeof peer;
    // The kernel supplies the uid, and a connection is refused before any of its bytes are read.
    // Failing to learn the uid refuses it too.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != options_.peer_uid) {
      Log("handoff: refused a connection from uid " + std::to_string(peer.uid) + " (pid " + std::to_string(peer.pid) +
          ")");
      ::close(fd);
      continue;
    }
    return fd;
  }
  return -1;
}

// With max_connections at 2, the first worker accepts, finds idle_ at 0 and starts a second before
// handling its connection. When the second accepts too, no third is started, and further
// connections queue until one of them is done.
void Resident::Work() {
  std::unique_lock lock(pool_mu_);
  for (;;) {
    // Counted as idle already: by whoever started it, or at the end of its last run.
    pool_cv_.wait(lock, [this] { return workers_stop_ || !taking_; });
    --idle_;
    if (workers_stop_) return;
    taking_ = true;
    lock.unlock();
    const int fd = Accept();
    lock.lock();
    taking_ = false;
    if (fd < 0) {
      // -1 means stopping, so this worker accepts no more and waits for StopWorkers.
      pool_cv_.wait(lock, [this] { return workers_stop_; });
      return;
    }
    // Another takes the next connection meanwhile: one waiting, or a new one under the limit.
    // At the limit nobody does until a run ends; a shell then gives up and runs it itself.
    if (idle_ > 0) {
      pool_cv_.notify_one();
    } else if (!workers_stop_ && workers_.size() < options_.max_connections) {
      ++idle_;
      workers_.emplace_back([this] { Work(); });
    }
    // Released for the run, so that other workers can accept and serve meanwhile.
    lock.unlock();
    Handle(fd);
    lock.lock();
    ++idle_;
  }
}

void Resident::StopWorkers() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(pool_mu_);
    workers_stop_ = true;
    workers.swap(workers_);  // none is started once stopping
  }
  pool_cv_.notify_all();
  // Joined without pool_mu_, which the workers need in order to finish; holding it here would
  // deadlock.
  for (auto& worker : workers) worker.join();
}

void Resident::Handle(int fd) {
  const auto deadline = Clock::now() + options_.request_deadline;
  std::string frame;
  std::optional<Request> request;
  // The first 8 bytes tell the size of the whole frame, themselves included. One deadline covers
  // both reads, so a slow sender cannot hold the worker longer.
  if (ReadExactly(fd, 8, frame, deadline)) {
    if (const auto size = RequestFrameSize(frame); size && ReadExactly(fd, *size - 8, frame, deadline)) {
      request = DecodeRequest(frame);
    }
  }
  // Computed afresh for each send, since a run may outlast any deadline set before it.
  const auto send_deadline = [] { return Clock::now() + std::chrono::seconds(5); };
  if (!request) {
    Log("handoff: dropped a garbled, oversized or late request");
    std::string refusal(1, kDecline);
    PutString(refusal, "garbled request");
    WriteAll(fd, refusal, send_deadline());
    ::close(fd);
    return;
  }
  // Fails when the shell has given up (its side shut or closed): then nothing is done here.
  const auto confirm = [&] { return WriteAll(fd, std::string(1, kReady), send_deadline()); };
  Outcome outcome;
  // An exception leaving a worker thread would end the process. If the run had already confirmed,
  // the shell takes the decline after kReady as Broken and does not repeat the command.
  try {
    outcome = serve_(*request, confirm);
  } catch (const std::exception& e) {
    Log(std::string("handoff: a served run failed: ") + e.what());
    outcome = {.served = false, .reason = "the run failed", .reply = {}};
  }
  std::string answer;
  if (outcome.served) {
    answer.push_back(kAnswer);
    answer += EncodeReply(outcome.reply);
  } else {
    answer.push_back(kDecline);
    PutString(answer, outcome.reason);
  }
  WriteAll(fd, answer, send_deadline());
  ::close(fd);
}

}  // namespace melko::handoff
