// One radio operation at a time: a mutex for the threads of this process and an flock on
// melko/radio.lock for the other melko processes (a refill from cron, a second shell).
#include <atomic>
#include <chrono>

#include "base/file_lock.hpp"
#include "commands/radio_internal.hpp"

namespace melko::commands {
namespace {

constexpr const char* kBusyReason = "RADIO_BUSY";
// A radio operation sends a few dozen requests, each bounded in time; waiting longer than
// this means the other process is stuck.
constexpr auto kLongestWait = std::chrono::seconds(60);

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

}  // namespace

bool IsRadioBusy(const Error& err) { return err.reason() == kBusyReason; }

void InterruptRadio() noexcept { interrupted.store(true); }

namespace radio {

bool Interrupted() { return interrupted.load(); }

Error InterruptedError() { return Error("radio: interrupted"); }

OperationLock::OperationLock(std::unique_lock<std::mutex> inner, FileLock file)
    : inner_(std::move(inner)), file_(std::move(file)) {}

OperationLock::OperationLock(OperationLock&& other) noexcept = default;

// The flock goes first (file_ is the later member), then the mutex.
OperationLock::~OperationLock() = default;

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
  auto file = if_busy == IfBusy::GiveUp
                  ? FileLock::TryAcquire(path)
                  : FileLock::Acquire(path, {.patience = kLongestWait, .stop = [] { return Interrupted(); }});
  if (!file) {
    if (file.error().reason() == kLockTimedOut) {
      return Error("another radio operation has held " + path + " for over a minute; try again when it is done");
    }
    return Error("radio " + file.error().message());  // "radio lock <path>: <why>"
  }
  if (!file->held()) return if_busy == IfBusy::GiveUp ? busy : InterruptedError();
  return OperationLock(std::move(inner), std::move(*file));
}

}  // namespace radio
}  // namespace melko::commands
