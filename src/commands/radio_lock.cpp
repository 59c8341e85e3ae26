// One radio operation at a time: a mutex for the threads of this process and an flock on
// melko/radio.lock for the other melko processes (a refill from cron, a second shell).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "commands/radio_internal.hpp"

namespace melko::commands {
namespace {

constexpr const char* kBusyReason = "RADIO_BUSY";
// A radio operation sends a few dozen requests, each bounded in time; waiting longer than
// this means the other process is stuck.
constexpr auto kLongestWait = std::chrono::seconds(60);
constexpr auto kPollEvery = std::chrono::milliseconds(20);

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

}  // namespace

bool IsRadioBusy(const Error& err) { return err.reason() == kBusyReason; }

void InterruptRadio() noexcept { interrupted.store(true); }

namespace radio {

bool Interrupted() { return interrupted.load(); }

Error InterruptedError() { return Error("radio: interrupted"); }

OperationLock::OperationLock(std::unique_lock<std::mutex> inner, int fd) : inner_(std::move(inner)), fd_(fd) {}

OperationLock::OperationLock(OperationLock&& other) noexcept
    : inner_(std::move(other.inner_)), fd_(std::exchange(other.fd_, -1)) {}

OperationLock::~OperationLock() {
  if (fd_ >= 0) (void)close(fd_);  // closing the file releases the flock
}

Result<OperationLock> Serialise(const Commands& c, IfBusy if_busy) {
  static std::mutex mu;
  std::unique_lock inner(mu, std::defer_lock);
  const Error busy = Error("another radio operation is running; the radio is left as it is").set_reason(kBusyReason);
  if (if_busy == IfBusy::GiveUp) {
    if (!inner.try_lock()) return busy;
  } else {
    inner.lock();
  }
  const std::string path = c.MelkoFile("radio.lock");
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return Error("radio lock " + path + ": " + std::strerror(errno));
  OperationLock held(std::move(inner), fd);
  const auto give_up_at = std::chrono::steady_clock::now() + kLongestWait;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return Error("radio lock " + path + ": " + std::strerror(errno));
    if (if_busy == IfBusy::GiveUp) return busy;
    if (Interrupted()) return InterruptedError();
    if (std::chrono::steady_clock::now() >= give_up_at) {
      return Error("another radio operation has held " + path + " for over a minute; try again when it is done");
    }
    std::this_thread::sleep_for(kPollEvery);
  }
  return held;
}

}  // namespace radio
}  // namespace melko::commands
