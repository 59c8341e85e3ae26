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

#include "base/file_lock.hpp"
#include "base/random.hpp"
#include "commands/commands.hpp"
#include "commands/radio_store.hpp"
#include "spotify/records/playlist.hpp"
#include "spotify/records/recommendations.hpp"

namespace melko::commands::radio {

// What a radio operation does when another one holds the lock.
enum class IfBusy {
  Wait,    // a new radio or a clear waits for the other to finish
  GiveUp,  // a refill leaves the radio to the operation under way
};

// Held for the whole of each radio operation: the radio file and the store assume one
// operation at a time, across the interface's tasks and across melko processes.
class OperationLock {
 public:
  OperationLock(std::unique_lock<std::mutex> inner, FileLock file);
  OperationLock(OperationLock&& other) noexcept;
  OperationLock& operator=(OperationLock&&) = delete;
  ~OperationLock();

 private:
  std::unique_lock<std::mutex> inner_;
  FileLock file_;
};
Result<OperationLock> Serialise(const Commands& c, IfBusy if_busy = IfBusy::Wait);

// Whether InterruptRadio was called; the operations look at it between their steps.
bool Interrupted();
Error InterruptedError();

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

inline constexpr const char* kNameSuffix = " - autoradio";
inline constexpr const char* kDescription = "Automanaged radio playlist";

// The playlist melko/radio.json names; nullopt when no radio is recorded.
Result<std::optional<spotify::Playlist>> Recorded(Commands& c);
// Writes melko/radio.json naming `playlist`.
Status Record(Commands& c, const spotify::Playlist& playlist);
// Forgets the recorded radio: its table (when the store is open) and its file.
void Forget(Commands& c, SeenTracks* store);
// The pending record, written before a radio playlist is created and deleted once no
// playlist but the recorded one is left: while it exists, the account may hold a radio
// playlist that no file names. It says what this home is making (the name, when it began,
// for which user, the radio it replaces) and, as soon as the create answers, the new id.
Status MarkPending(Commands& c, const std::string& name, const std::optional<std::string>& replaces);
// Adds the created playlist's id to the pending record.
Status MarkCreated(Commands& c, const std::string& id);
void ClearPending(Commands& c);
// When a pending record of this home was left behind, removes what that run made and no
// longer needs: the playlist it created (by id; before the create answered, only an empty
// playlist of exactly the pending name made in the last minutes), or, once the new radio
// was recorded, the radio it replaced. Says what it removed. A record that is empty or not
// this home's removes nothing. Sends nothing when there is no record.
Status SweepOrphans(Commands& c, gctx::Context& ctx);
// Takes a playlist out of the library; one that no longer exists (404) counts as removed.
Status Remove(Commands& c, gctx::Context& ctx, const std::string& id);
// `name` + " - autoradio", said once however often `name` already ends so (a radio of the
// radio playlist).
std::string RadioName(const std::string& name);
// The create request of a radio playlist called RadioName(name).
Result<spotify::Playlist> CreateRadio(Commands& c, gctx::Context& ctx, const std::string& name);

Result<RadioPlaylist> GetPlaylist(Commands& c, gctx::Context& ctx, const std::string& name);
Result<RadioPlaylist> CreatePlaylist(Commands& c, gctx::Context& ctx, const std::string& name);
Status Clear(Commands& c, gctx::Context& ctx);

// A new radio taking the place of the recorded one. Nothing of the old radio changes until
// the new one has its playlist and first tracks; the old one leaves the library last.
class Replacement {
 public:
  // Clears up after an interrupted run, opens and checks the store and marks the radio
  // pending. Sends no request unless there is something to clear up.
  static Result<Replacement> Begin(Commands& c, gctx::Context& ctx);
  // Creates the new playlist; on failure the old radio stays as it was.
  Result<spotify::Playlist> Create(const std::string& name);
  // Makes the created playlist the radio, its store holding `placed`.
  Status Adopt(const std::vector<std::string>& placed);
  // Before Adopt: takes the created playlist out of the library again; the old radio stays.
  void Abandon();
  // After Adopt: takes the old radio out of the library.
  Status Finish();

  const RadioPlaylist& radio() const { return radio_; }

 private:
  Replacement(Commands& c, gctx::Context& ctx) : c_(&c), ctx_(&ctx) {}
  Commands* c_;
  gctx::Context* ctx_;
  std::optional<spotify::Playlist> old_;
  RadioPlaylist radio_;  // the new playlist and the store
  bool created_ = false;
};

// The common road of the radio builders, from clearing the old radio to the follow-up
// batches; what differs between them is said here.
struct Start {
  std::string name;                    // put in front of " - autoradio"
  std::optional<std::string> lead_id;  // first track of the first batch, recorded like the rest
  // Asks for the first recommendation list (sent while the old radio is set aside).
  std::function<Result<std::vector<std::string>>()> recommend;
  bool play_retries = true;  // activation and one retry on "no active device";
                             // false: every play error is ignored
  bool repeat = true;        // whether the repeat request follows the play request
  // Called just before the play request: position_ms to send, nullopt to leave it out.
  std::function<std::optional<std::int64_t>()> position;
};
Status Build(Commands& c, gctx::Context& ctx, const Start& start);

// Adds `ids` to the radio and then records them: the store never holds a track that the
// playlist was not given.
Status AddAndRecord(Commands& c, gctx::Context& ctx, const RadioPlaylist& radio, const std::vector<std::string>& ids);

// What melko's own recommendations gathered for this radio and did not place, and where the
// radio began, kept in its store for the refills. Losing them costs a refill only requests: a
// failure is not reported.
void KeepCandidates(Commands& c, const RadioPlaylist& radio);

Status GivenSong(Commands& c, gctx::Context& ctx, const spotify::SimplifiedTrack& track, std::int64_t position_ms);
Status GivenList(Commands& c, gctx::Context& ctx, const std::vector<std::string>& seed_ids, const std::string& name);

}  // namespace melko::commands::radio
