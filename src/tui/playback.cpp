#include "tui/playback.hpp"

#include <algorithm>

#include "spotify/records/track.hpp"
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

Status PlaybackPoller::PollOnce() {
  auto state = commands_.Playing(ctx_);
  if (!state) return state.error();
  PlaybackBoard::Snapshot snapshot;
  snapshot.fetched = std::chrono::steady_clock::now();
  if (*state) {
    auto record = std::make_shared<const spotify::PlaybackState>(std::move(**state));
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
    snapshot.context = uri == context_uri_ ? context_name_ : "";
    snapshot.playing = std::move(record);
  }
  board_.Publish(std::move(snapshot));
  return {};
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
  const int fixed = term::StringWidth(text) + 1 + 1 + term::StringWidth(time);
  if (width <= 0) return line_with(flags + context, kLongestBar);
  // The bar gives way first, then the context, then the volume and modes; the text is cut last.
  for (const std::string& tail : {flags + context, flags, std::string()}) {
    const int room = width - fixed - term::StringWidth(tail);
    if (room >= kShortestBar) return line_with(tail, room);
  }
  const int keep = width - 1 - term::StringWidth(time);
  if (keep > 0) return term::Truncate(text, keep) + " " + time;
  return term::Truncate(text, width);
}

}  // namespace melko::tui
