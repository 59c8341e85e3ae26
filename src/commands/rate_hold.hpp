// Spotify's Retry-After, kept so that no poller of the user asks before it has passed: in this
// process on the monotonic clock, and in the status cache for every other melko, since the
// service counts requests per application and not per process.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "base/wall_time.hpp"
#include "commands/commands.hpp"

namespace melko::commands {

using SteadyTime = std::chrono::steady_clock::time_point;

// A clock that can also tell monotonic time. When the clock of the Settings is one, waits and
// holds are measured on it (tests move it); otherwise on std::chrono::steady_clock.
class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  virtual SteadyTime Steady() const = 0;
};

// The clocks of `settings`: its wall clock (the real one when unset) and its monotonic one.
WallTime WallNow(const Settings& settings);
SteadyTime SteadyNow(const Settings& settings);

// The cache key of the hold. Its text is the wait in seconds, its expiry the moment it ends.
inline constexpr const char* kHoldKey = "retry_after";
// The longest wait kept; a service that asks for more is asked again after this.
inline constexpr std::chrono::hours kLongestHold{24};
// The wait after a 429 that names none.
inline constexpr std::chrono::seconds kDefaultHold{5};

// The seconds left before a request may go, or nullopt. The shared hold counts only while its
// end lies no further ahead than its own length, so a clock stepped back never stretches it.
std::optional<std::chrono::seconds> HoldLeft(const Settings& settings);
// Keeps the wait a 429 answer asks for; any other failure changes nothing.
void NoteHold(const Settings& settings, const Error& failure);
// What a request that is held back returns instead of being sent: a 429 with the seconds left.
Error HeldError(std::chrono::seconds left);
// `ask` run only outside the hold; its 429 answers start a new one.
Result<std::string> AskUnlessHeld(const Settings& settings, const std::function<Result<std::string>()>& ask);

}  // namespace melko::commands
