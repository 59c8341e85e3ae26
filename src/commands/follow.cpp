// The follow mode: a line at start and a new one whenever the text changes, for status bars
// that read lines. The playback state comes from the status cache, so every follower and
// poller of the user shares one request per lifetime; in between the progress moves by the
// local clock. The schedule runs on the monotonic clock, so a wall clock stepped back or
// forward neither freezes the line nor hurries the requests.
#include <algorithm>

#include "base/escape.hpp"
#include "commands/commands.hpp"
#include "commands/rate_hold.hpp"
#include "commands/status.hpp"

namespace melko::commands {
namespace {

constexpr std::chrono::milliseconds kFirstBackoff{5000};
constexpr std::chrono::milliseconds kMaxBackoff{60000};
constexpr std::chrono::milliseconds kShortestWait{50};
// How often a follower that is backing off looks for a state another melko was given.
constexpr std::chrono::milliseconds kPeekInterval{1000};

std::chrono::milliseconds Millis(std::chrono::nanoseconds d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d);
}

// How long a state fetched at `fetched` stays fresh at `now`: the rest of its lifetime, never
// less than nothing nor more than one lifetime whatever the wall clock did in between.
std::chrono::milliseconds FreshFor(WallTime fetched, WallTime now) {
  const auto left = Millis(fetched.Plus(kStatusLifetime).ToSystem() - now.ToSystem());
  return std::clamp(left, std::chrono::milliseconds(0), std::chrono::milliseconds(kStatusLifetime));
}

}  // namespace

melko::Status Commands::Follow(gctx::Context& ctx, const NowRenderer& render, const FollowHooks& hooks) {
  std::optional<NowState> state;
  std::optional<std::string> printed;
  SteadyTime next_ask = SteadyNow(settings_);
  std::chrono::milliseconds backoff{0};
  for (;;) {
    if (!(SteadyNow(settings_) < next_ask)) {
      auto current = CurrentState(ctx);
      if (current) {
        state = *current;
        backoff = std::chrono::milliseconds{0};
        // The shared state is fresh for one lifetime after Spotify was asked.
        next_ask = SteadyNow(settings_) + FreshFor(current->fetched, WallNow(settings_)) + std::chrono::milliseconds(1);
      } else {
        backoff = backoff.count() == 0 ? kFirstBackoff : std::min(backoff * 2, kMaxBackoff);
        if (const auto after = current.error().retry_after()) {
          backoff = std::max(backoff, std::chrono::milliseconds(std::chrono::seconds(*after)));
        }
        ctx.log.Info("follow: cannot get the playback state, asking again later",
                     {{"error", current.error().message()}, {"retry_in_ms", std::to_string(backoff.count())}});
        next_ask = SteadyNow(settings_) + backoff;
      }
    } else if (backoff.count() != 0) {
      // While this follower waits, another melko may have been answered: its state is taken
      // from the shared cache, and the follower goes on from there.
      if (auto shared = SharedState(settings_); shared && (!state || state->fetched < shared->fetched)) {
        ctx.log.Info("follow: took a fresher playback state from the status cache");
        state = *shared;
        backoff = std::chrono::milliseconds{0};
        next_ask = SteadyNow(settings_) + FreshFor(shared->fetched, WallNow(settings_)) + std::chrono::milliseconds(1);
      }
    }
    const WallTime now = WallNow(settings_);
    // Until the first answer the line is the empty form; after a failure the last line stays.
    const std::string line = state ? ReplaceUnsafe(render(state->At(now))) : (printed ? *printed : std::string());
    if (!printed || line != *printed) {
      out_ << line << '\n';
      out_.flush();
      if (!out_) return {};
      printed = line;
    }
    std::chrono::milliseconds wait = std::max(Millis(next_ask - SteadyNow(settings_)), std::chrono::milliseconds(0));
    // While backing off, look at the shared cache now and then: reading it costs no request.
    if (backoff.count() != 0) wait = std::min(wait, kPeekInterval);
    if (hooks.moves_with_progress && state && state->is_playing) {
      // Wake when the shown second of the progress turns over.
      const std::int64_t progress = state->At(now).progress_ms;
      wait = std::min(wait, std::chrono::milliseconds(1000 - progress % 1000));
    }
    if (!hooks.wait(std::max(wait, kShortestWait))) return {};
  }
}

}  // namespace melko::commands
