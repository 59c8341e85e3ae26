/*
 * Turns playback states into snapshots on a shared board, and snapshots into the lines of text
 * shown to the user. Asking the service and taking over a cached state end in the same publishing
 * step, which dates the snapshot on the steady clock and attaches the context's name. The position
 * and the staleness are later reckoned from that date without another request. The poller
 * remembers the last context name in fields without a lock, so calls on one poller must not
 * overlap.
 */
#include "tui/playback.hpp"

#include <algorithm>
#include <ctime>

#include "spotify/records/track.hpp"
#include "spotify/transport.hpp"
#include "term/style.hpp"
#include "term/utf8.hpp"
#include "term/width.hpp"
#include "tui/main_item.hpp"

namespace melko::tui {
namespace {

struct ItemFacts {
  std::string name;
  std::string artist;
  std::int64_t duration_ms = 0;
};

// Gives tracks and episodes one shape, with the show's name standing in for the artist. Other
// items give empty strings and a length of 0, which callers treat as an unknown length.
ItemFacts FactsOf(const spotify::PlayableItem& item) {
  if (const spotify::Track* track = spotify::TrackOf(item))
    return {track->name, spotify::FirstArtistName(track->artists), track->duration_ms};
  if (const spotify::Episode* episode = spotify::EpisodeOf(item))
    return {episode->name, spotify::ShowName(*episode), episode->duration_ms};
  return {};
}

// Cells of the bar: it gives way before any text does, and is left out below this.
constexpr int kShortestBar = 6;
constexpr int kLongestBar = 40;

}  // namespace

PlaybackPoller::PlaybackPoller(gctx::Context& ctx, commands::Commands& commands, PlaybackBoard& board)
    : ctx_(ctx), commands_(commands), board_(board) {}

Status PlaybackPoller::PollOnce(bool fresh) {
  auto shared = commands_.PlayingShared(ctx_, fresh);
  // Returning before the publishing step leaves the last good snapshot on the board.
  if (!shared) return shared.error();
  PublishShared(std::move(*shared));
  return {};
}

bool PlaybackPoller::AdoptShared() {
  auto shared = commands_.PlayingCached();
  // An equal time means this state is already on the board, so it is not published twice.
  if (!shared || shared->fetched.ToSystem() <= board_.Read().wall) return false;
  PublishShared(std::move(*shared));
  return true;
}

void PlaybackPoller::PublishShared(commands::Commands::SharedPlayback shared) {
  PlaybackBoard::Snapshot snapshot;
  // The state's age by the wall clock, carried over to the steady clock the line counts with.
  snapshot.wall = shared.fetched.ToSystem();
  // A time stamp ahead of this clock would give a negative age; it is held at 0, so that fetched
  // never lies in the future.
  const auto age = std::max(std::chrono::system_clock::now() - snapshot.wall, std::chrono::system_clock::duration(0));
  snapshot.fetched =
      std::chrono::steady_clock::now() - std::chrono::duration_cast<std::chrono::steady_clock::duration>(age);
  // Without a state the snapshot is still published, with playing empty. The remembered name
  // stays, so resuming the same context needs no new lookup.
  if (shared.state) {
    auto record = std::make_shared<const spotify::PlaybackState>(std::move(*shared.state));
    const std::string uri = record->context ? record->context->uri : "";
    if (!uri.empty() && uri != context_uri_) {
      // Asked once per context; a failed lookup is asked again with the next poll.
      auto name = getContext(ctx_, commands_, *record);
      if (name) {
        context_uri_ = uri;
        context_name_ = *name;
      }
    } else if (uri.empty()) {
      context_uri_.reset();
      context_name_.clear();
    }
    // After a failed lookup context_uri_ still holds the previous context, or nothing; the
    // comparison then fails and the old name is not shown beside the new context.
    snapshot.context = uri == context_uri_ ? context_name_ : "";
    snapshot.playing = std::move(record);
  }
  board_.Publish(std::move(snapshot));
}

// The order matters: 429 is also above 0 and would otherwise read as a refusal. The cause chain is
// searched because the unreachable reason may sit under a wrapping error. After that 503 gives
// "not answering", 403 gives "refused", and an error without a status counts as unreachable.
std::string PollProblem(const Error& error) {
  if (error.http_status() == 429) return "Spotify asks to slow down";
  for (const Error* e = &error; e != nullptr; e = e->cause())
    if (e->reason() == spotify::kUnreachableReason) return "Spotify could not be reached";
  if (error.http_status() >= 500) return "Spotify is not answering (" + std::to_string(error.http_status()) + ")";
  if (error.http_status() > 0) return "Spotify refused (" + std::to_string(error.http_status()) + ")";
  return "Spotify could not be reached";
}

std::string StaleLine(const PlaybackBoard::Snapshot& snapshot, std::chrono::steady_clock::time_point now,
                      std::chrono::milliseconds stale_after, int width, const term::Style& look) {
  std::string why = snapshot.problem;
  if (!why.empty() && snapshot.retry_at > now) {
    // Rounded up, so 1.2 s left reads as 2 and the countdown does not show 0 while a wait remains.
    const auto in = std::chrono::ceil<std::chrono::seconds>(snapshot.retry_at - now).count();
    why += "; trying again in " + std::to_string(in) + " s";
  }
  std::string text;
  // Serial 0 means that nothing has been published yet, so there is no time or track to show.
  if (snapshot.serial == 0) {
    if (why.empty()) return "loading…";
    text = "offline · " + why;
  } else {
    // A state that is recent enough hides the line even when the latest poll had a problem.
    if (now - snapshot.fetched <= stale_after) return "";
    const std::time_t t = std::chrono::system_clock::to_time_t(snapshot.wall);
    std::tm local{};
    localtime_r(&t, &local);
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M", &local);
    text = std::string("as of ") + clock;
    if (snapshot.playing && !spotify::IsEmpty(snapshot.playing->item)) {
      const ItemFacts facts = FactsOf(snapshot.playing->item);
      text += " · " + term::Printable(facts.name);
      if (!facts.artist.empty()) text += " by " + term::Printable(facts.artist);
    } else {
      text += " · nothing playing";
    }
    if (!why.empty()) text += " · " + why;
  }
  // Cut before styling, so the width applies to the plain text; a width of 0 or less means no
  // limit.
  if (width > 0) text = term::Truncate(text, width);
  return look.Render(text);
}

Result<std::string> getContext(gctx::Context& ctx, commands::Commands& commands,
                               const spotify::CurrentlyPlaying& record) {
  return commands.ContextName(ctx, record.context ? record.context->uri : "");
}

std::int64_t ItemLength(const spotify::CurrentlyPlaying& record) { return FactsOf(record.item).duration_ms; }

std::string PlayingTrackId(const spotify::CurrentlyPlaying& record) {
  const spotify::Track* track = spotify::TrackOf(record.item);
  return track != nullptr ? track->id.value_or("") : "";
}

// A state read at 60000 ms and fetched 2.5 s ago stands at 62500 while playing and at 60000 when
// paused. With a length of 61000 it stops there; an unknown length sets no cap.
std::int64_t PositionAt(const PlaybackBoard::Snapshot& snapshot, std::chrono::steady_clock::time_point now) {
  if (!snapshot.playing) return 0;
  std::int64_t at = snapshot.playing->progress_ms.value_or(0);
  if (snapshot.playing->is_playing && now > snapshot.fetched)
    at += std::chrono::duration_cast<std::chrono::milliseconds>(now - snapshot.fetched).count();
  const std::int64_t length = ItemLength(*snapshot.playing);
  return length > 0 ? std::min(at, length) : at;
}

std::string NowPlayingLine(const PlaybackBoard::Snapshot& snapshot, std::int64_t position_ms,
                           const term::ProgressBar& bar, int width) {
  if (!snapshot.playing || spotify::IsEmpty(snapshot.playing->item)) return "Nothing playing";
  const spotify::PlaybackState& state = *snapshot.playing;
  const ItemFacts facts = FactsOf(state.item);
  // Names from the service are made printable: the bar's colours are the only escapes in the line.
  std::string text = (state.is_playing ? "▶ " : "⏸ Paused: ") + term::Printable(facts.name);
  if (!facts.artist.empty()) text += " by " + term::Printable(facts.artist);
  const std::string time = CompactDuration(position_ms) + "/" + CompactDuration(facts.duration_ms);
  std::string flags;
  if (state.device && state.device->volume_percent)
    flags += " · vol " + std::to_string(*state.device->volume_percent) + "%";
  if (state.shuffle_state) flags += " · shuffle";
  if (!state.repeat_state.empty() && state.repeat_state != "off") flags += " · repeat " + state.repeat_state;
  const std::string context = snapshot.context.empty() ? "" : " · " + term::Printable(snapshot.context);

  const double fraction =
      facts.duration_ms > 0 ? static_cast<double>(position_ms) / static_cast<double>(facts.duration_ms) : 0;
  auto line_with = [&](const std::string& tail, int room) {
    term::ProgressBar sized = bar;
    sized.width = std::min(kLongestBar, room);
    return text + " " + sized.ViewAs(fraction) + " " + time + tail;
  };
  // The two ones are the blanks on either side of the bar.
  const int fixed = term::StringWidth(text) + 1 + 1 + term::StringWidth(time);
  if (width <= 0) return line_with(flags + context, kLongestBar);
  // The bar gives way first, then the context, then the volume and modes; the text is cut last.
  for (const std::string& tail : {flags + context, flags, std::string()}) {
    // With 42 fixed cells, a width of 66 and a full tail of 20, only 4 cells remain; dropping the
    // context to leave a tail of 8 gives the bar 16.
    const int room = width - fixed - term::StringWidth(tail);
    if (room >= kShortestBar) return line_with(tail, room);
  }
  // No bar fits: the time keeps its cells and the text gets the rest, 29 of 40 beside a time of
  // 10. A window too narrow even for that shows only the cut text.
  const int keep = width - 1 - term::StringWidth(time);
  if (keep > 0) return term::Truncate(text, keep) + " " + time;
  return term::Truncate(text, width);
}

}  // namespace melko::tui
