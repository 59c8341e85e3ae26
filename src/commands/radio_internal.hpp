// Pieces the radio operations share. The public operations of Commands take the radio lock
// and call these, which never take it, so that one radio operation may use another.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/random.hpp"
#include "commands/commands.hpp"
#include "commands/radio_store.hpp"
#include "spotify/records/playlist.hpp"
#include "spotify/records/recommendations.hpp"

namespace melko::commands::radio {

// Held for the whole of each radio operation: the radio file and the store assume one
// operation at a time, and the interface may start two at once.
std::unique_lock<std::mutex> Serialise();

inline constexpr int kPageSize = 50;

// The random source and the clock of the settings (the real ones when none were given).
Random& RandomOf(const Commands& c);
const Clock& ClockOf(const Commands& c);

std::string TrackUri(const std::string& id);
std::vector<std::string> TrackUris(const std::vector<std::string>& ids);

// The ids of the recommended tracks in answer order; tracks without an id are left out.
std::vector<std::string> RecommendedIds(const spotify::Recommendations& recs);

// The id of a playlist entry's track; nullopt for an episode, a vanished entry or a local file.
std::optional<std::string> ItemTrackId(const spotify::PlaylistItem& item);

// ceil(total / 50) pages.
std::int64_t Pages(std::int64_t total);
// A page in [1, pages - 1] when there is more than one, else 1: never the last of several.
std::int64_t RandomPage(Random& random, std::int64_t pages);

// Fisher–Yates: for i from the last index down to 1, swap i with a draw in [0, i].
template <class T>
void Shuffle(Random& random, std::vector<T>& items) {
  for (std::size_t i = items.size(); i-- > 1;) {
    const auto j = static_cast<std::size_t>(random.Uniform(0, static_cast<std::int64_t>(i)));
    std::swap(items[i], items[j]);
  }
}

// An index into a list of `count` seeds that avoids its first and last entry: 1 + a draw in
// [0, count - 3]. A list too short for that gives a draw over all of it, and an empty list
// gives nullopt (there is nothing to seed from).
std::optional<std::size_t> InnerSeedIndex(Random& random, std::size_t count);

Result<RadioPlaylist> GetPlaylist(Commands& c, gctx::Context& ctx, const std::string& name);
Result<RadioPlaylist> CreatePlaylist(Commands& c, gctx::Context& ctx, const std::string& name);
Status Clear(Commands& c, gctx::Context& ctx);

// The common road of the radio builders, from clearing the old radio to the follow-up
// batches; what differs between them is said here.
struct Start {
  std::string name;                      // put in front of " - autoradio"
  std::optional<std::string> lead_id;    // first track of the first batch
  bool record_lead = false;              // whether that first track is recorded
  std::vector<std::string> recommended;  // the first recommendation list
  bool play_retries = true;              // activation and one retry on "no active device";
                                         // false: every play error is ignored
  bool repeat = true;                    // whether the repeat request follows the play request
  // Called just before the play request: position_ms to send, nullopt to leave it out.
  std::function<std::optional<std::int64_t>()> position;
};
Status Build(Commands& c, gctx::Context& ctx, const Start& start);

// Four times: a recommendation request seeded by one inner entry of `recommended`, and an add
// request with its unrecorded tracks (recording them), sent even when empty.
Status FollowUpBatches(Commands& c, gctx::Context& ctx, const RadioPlaylist& radio,
                       const std::vector<std::string>& recommended);

Status GivenSong(Commands& c, gctx::Context& ctx, const spotify::SimplifiedTrack& track, std::int64_t position_ms);
Status GivenList(Commands& c, gctx::Context& ctx, const std::vector<std::string>& seed_ids, const std::string& name);

}  // namespace melko::commands::radio
