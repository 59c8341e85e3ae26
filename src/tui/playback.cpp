#include "tui/playback.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "spotify/catalog.hpp"
#include "spotify/player.hpp"
#include "spotify/playlists.hpp"
#include "tui/main_item.hpp"

namespace melko::tui {
namespace {

// Every piece between the colons, as many as there are colons plus one ("" gives one empty piece).
std::vector<std::string> SplitAll(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

struct ItemFacts {
  std::string name;
  std::string artist;
  std::int64_t duration_ms = 0;
};

ItemFacts FactsOf(const spotify::PlayableItem& item) {
  if (const spotify::Track* track = spotify::TrackOf(item))
    return {track->name, spotify::FirstArtistName(track->artists), track->duration_ms};
  if (const spotify::Episode* episode = spotify::EpisodeOf(item)) return {episode->name, "", episode->duration_ms};
  return {};
}

}  // namespace

bool IsPlayingItem(const spotify::CurrentlyPlaying& record) {
  return record.is_playing && !spotify::IsEmpty(record.item);
}

double PlayedFraction(const spotify::CurrentlyPlaying& record) {
  const ItemFacts facts = FactsOf(record.item);
  if (facts.duration_ms <= 0) return 0;
  return static_cast<double>(record.progress_ms.value_or(0)) / static_cast<double>(facts.duration_ms);
}

Result<std::string> getContext(gctx::Context& ctx, commands::Commands& commands,
                               const spotify::CurrentlyPlaying& record) {
  const std::string uri = record.context ? record.context->uri : "";
  const std::vector<std::string> parts = SplitAll(uri, ':');
  if (parts.size() < 3) return Error("NO URI");
  const std::string& id = parts[2];
  const std::string type = record.context->type;
  if (type == "artist") {
    auto artist = spotify::GetArtist(commands.Client(), ctx, id);
    if (!artist) return artist.error();
    return artist->name;
  }
  if (type == "playlist") {
    auto playlist = spotify::GetPlaylist(commands.Client(), ctx, id);
    if (!playlist) return playlist.error();
    return playlist->name;
  }
  if (type == "album") {
    auto album = spotify::GetAlbum(commands.Client(), ctx, id);
    if (!album) return album.error();
    return album->name;
  }
  return std::string();
}

void PollOnce(gctx::Context& ctx, commands::Commands& commands, PlaybackBoard& board) {
  auto current = spotify::PlayerCurrentlyPlaying(commands.Client(), ctx);
  if (!current || !*current || !IsPlayingItem(**current)) return;
  auto record = std::make_shared<const spotify::CurrentlyPlaying>(std::move(**current));
  auto context = getContext(ctx, commands, *record);
  board.Publish({std::move(record), context ? *context : std::string()});
}

void TickPlayback(std::stop_token stop, gctx::Context& ctx, commands::Commands& commands, PlaybackBoard& board) {
  using Clock = std::chrono::steady_clock;
  std::mutex mu;
  std::condition_variable_any wakeup;
  Clock::time_point next = Clock::now();
  while (!stop.stop_requested()) {
    PollOnce(ctx, commands, board);
    // A ticker: the next poll is due one second after the last one was due, not after it ended; a poll
    // slower than that is followed by the next one at once.
    next = std::max(next + std::chrono::seconds(1), Clock::now());
    std::unique_lock lock(mu);
    wakeup.wait_until(lock, stop, next, [] { return false; });
  }
}

std::string NowPlayingLine(const spotify::CurrentlyPlaying& record, const std::string& bar,
                           const std::string& context) {
  const ItemFacts facts = FactsOf(record.item);
  return "Now playing " + facts.name + " by " + facts.artist + " - " + bar + " " +
         CompactDuration(record.progress_ms.value_or(0)) + "/" + CompactDuration(facts.duration_ms) + " : " + context;
}

}  // namespace melko::tui
