/*
 * Lets a request run only when no 429 wait is in force. AskUnlessHeld asks HoldLeft first and,
 * while a wait remains, returns HeldError without calling the request. Otherwise it runs the
 * request and hands a failure to NoteHold, which writes the wait to the process map and the cache,
 * the two places HoldLeft reads. The mutex guards the map alone and is released before the cache
 * is read or written.
 */
#include "commands/rate_hold.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>

#include "cache/cache.hpp"

namespace melko::commands {
namespace {

// Rounds up, so 200 ms left is reported as 1 s and not as 0, which would read as no wait.
std::chrono::seconds CeilSeconds(std::chrono::nanoseconds d) { return std::chrono::ceil<std::chrono::seconds>(d); }

cache::Cache HoldCache(const Settings& settings) {
  return cache::DefaultCache(settings.tmp_dir, {.clock = settings.clock});
}

// This process's holds, one per status cache (so per user, and per test home): they hold even
// where the cache file cannot be written.
struct LocalHolds {
  std::mutex mu;
  std::map<std::string, SteadyTime> until;
};
LocalHolds& Local() {
  static LocalHolds holds;
  return holds;
}

}  // namespace

WallTime WallNow(const Settings& settings) { return settings.clock ? settings.clock->Now() : RealClock().Now(); }

SteadyTime SteadyNow(const Settings& settings) {
  // With no clock set the cast gets a null pointer and yields null, so steady_clock answers.
  if (const auto* monotonic = dynamic_cast<const MonotonicClock*>(settings.clock.get())) return monotonic->Steady();
  return std::chrono::steady_clock::now();
}

std::optional<std::chrono::seconds> HoldLeft(const Settings& settings) {
  const cache::Cache cache = HoldCache(settings);
  std::optional<std::chrono::seconds> left;
  {
    const SteadyTime now = SteadyNow(settings);
    std::lock_guard lock(Local().mu);
    if (const auto it = Local().until.find(cache.Root); it != Local().until.end() && now < it->second) {
      left = CeilSeconds(it->second - now);
    }
  }
  const auto entries = cache.load();
  if (!entries) return left;
  const auto it = entries->find(kHoldKey);
  if (it == entries->end()) return left;
  long long seconds = 0;
  const std::string& text = it->second.Value;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // The whole text must be a number from 1 to 86400; for "5x" or "0" only this process's hold
  // counts.
  if (ec != std::errc() || end != text.data() + text.size() || seconds <= 0 ||
      seconds > std::chrono::seconds(kLongestHold).count()) {
    return left;
  }
  const WallTime wall_now = WallNow(settings);
  const WallTime until = it->second.Expire;
  // With a text of "30", an expiry 12 s ahead counts, while one 40 s ahead or already reached is
  // ignored.
  if (!(wall_now < until) || until > wall_now.Plus(std::chrono::seconds(seconds))) return left;
  const auto shared = CeilSeconds(until.ToSystem() - wall_now.ToSystem());
  return left ? std::max(*left, shared) : shared;
}

void NoteHold(const Settings& settings, const Error& failure) {
  if (failure.http_status() != 429) return;
  std::chrono::seconds wait = failure.retry_after() ? std::chrono::seconds(*failure.retry_after()) : kDefaultHold;
  // A wait of 0 is raised to 1 s, since HoldLeft rejects a stored 0.
  wait = std::clamp(wait, std::chrono::seconds(1), std::chrono::seconds(kLongestHold));
  const cache::Cache cache = HoldCache(settings);
  {
    const SteadyTime now = SteadyNow(settings);
    std::lock_guard lock(Local().mu);
    SteadyTime& until = Local().until[cache.Root];
    // A later, shorter wait does not cut short one still running here.
    until = std::max(until, now + wait);
  }
  (void)cache.Put(kHoldKey, std::to_string(wait.count()), wait);
}

Error HeldError(std::chrono::seconds left) {
  return Error("spotify: too many requests; Spotify asked to wait, try again in " + std::to_string(left.count()) + " s")
      .set_http_status(429)
      .set_retry_after(static_cast<int>(left.count()));
}

Result<std::string> AskUnlessHeld(const Settings& settings, const std::function<Result<std::string>()>& ask) {
  if (const auto left = HoldLeft(settings)) return HeldError(*left);
  auto answer = ask();
  if (!answer) NoteHold(settings, answer.error());
  return answer;
}

}  // namespace melko::commands
