// The follow mode: a line at start and a new one whenever the text changes, for status bars
// that read lines. The playback state comes from the status cache, so every follower and
// poller of the user shares one request per lifetime; in between the progress moves by the
// local clock.
#include <algorithm>

#include "base/escape.hpp"
#include "commands/commands.hpp"
#include "commands/status.hpp"

namespace melko::commands {
namespace {

constexpr std::chrono::milliseconds kFirstBackoff{5000};
constexpr std::chrono::milliseconds kMaxBackoff{60000};
constexpr std::chrono::milliseconds kShortestWait{50};

std::chrono::milliseconds Between(WallTime from, WallTime to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to.ToSystem() - from.ToSystem());
}

}  // namespace

melko::Status Commands::Follow(gctx::Context& ctx, const NowRenderer& render, const FollowHooks& hooks) {
  const auto now_time = [&] { return settings_.clock ? settings_.clock->Now() : RealClock().Now(); };
  std::optional<NowState> state;
  std::optional<std::string> printed;
  WallTime next_ask = now_time();
  std::chrono::milliseconds backoff{0};
  for (;;) {
    WallTime now = now_time();
    if (!(now < next_ask)) {
      auto current = CurrentState(ctx);
      now = now_time();
      if (current) {
        state = *current;
        backoff = std::chrono::milliseconds{0};
        // The shared state is fresh for one lifetime after Spotify was asked.
        next_ask = std::max(current->fetched.Plus(kStatusLifetime), now).Plus(std::chrono::milliseconds(1));
      } else {
        backoff = backoff.count() == 0 ? kFirstBackoff : std::min(backoff * 2, kMaxBackoff);
        if (const auto after = current.error().retry_after()) {
          backoff = std::max(backoff, std::chrono::milliseconds(std::chrono::seconds(*after)));
        }
        ctx.log.Info("follow: cannot get the playback state, asking again later",
                     {{"error", current.error().message()}, {"retry_in_ms", std::to_string(backoff.count())}});
        next_ask = now.Plus(backoff);
      }
    }
    // Until the first answer the line is the empty form; after a failure the last line stays.
    const std::string line = state ? ReplaceUnsafe(render(state->At(now))) : (printed ? *printed : std::string());
    if (!printed || line != *printed) {
      out_ << line << '\n';
      out_.flush();
      if (!out_) return {};
      printed = line;
    }
    std::chrono::milliseconds wait = Between(now, next_ask);
    if (hooks.moves_with_progress && state && state->is_playing) {
      // Wake when the shown second of the progress turns over.
      const std::int64_t progress = state->At(now).progress_ms;
      wait = std::min(wait, std::chrono::milliseconds(1000 - progress % 1000));
    }
    if (!hooks.wait(std::max(wait, kShortestWait))) return {};
  }
}

}  // namespace melko::commands
