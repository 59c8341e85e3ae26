// The one source of recommendations behind every radio step. It asks the service first;
// when the service answers that this application has no access to recommendations (404), it
// builds them itself from public playlists for the rest of the process. One 404 may be a
// passing fault: only a second one some minutes after the first makes later processes skip
// the request, and then for some hours, after which the service is asked again.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "base/error.hpp"
#include "base/task_pool.hpp"
#include "gctx/context.hpp"
#include "recommend/findings.hpp"
#include "recommend/rank.hpp"
#include "spotify/client.hpp"
#include "spotify/recommendations.hpp"
#include "spotify/records/recommendations.hpp"
#include "spotify/service_facts.hpp"

namespace melko::recommend {

// The fact kept in the service facts once recommendations answered 404 twice, minutes apart;
// and the time of a first 404 not confirmed yet.
inline constexpr const char* kNoRecommendations = "recommendations_unavailable";
inline constexpr const char* kFirstNotFound = "recommendations_first_404_at";
inline constexpr std::chrono::minutes kConfirmAfter{5};
inline constexpr std::chrono::hours kNoRecommendationsLifetime{6};

// Requests one list may cost when nothing was gathered before in this process, and when the
// candidates gathered already fall short (once per process); and how many are in flight at once.
inline constexpr int kFirstListRequests = 25;
// What the gatherings of one radio may cost in all: the later lists of the radio have what
// the first left. And what a refill may spend on gathering when its radio kept candidates.
inline constexpr int kRadioRequests = 32;
inline constexpr int kRefillRequests = 6;
inline constexpr std::size_t kRequestsInFlight = 8;

// A track gathered for a radio and its artists: what a radio keeps so that its refill can draw
// on the same candidates in a later process.
struct Candidate {
  std::string id;
  std::vector<std::string> artists;
};

// Where a radio began: the seeds of its first list and their artists, the main ones first.
// And, for its refills, the albums of its genres' artists it found and did not read yet, the
// searches it sent (so that a refill asks for other pages) and how many tracks each genre holds.
struct Origin {
  std::vector<std::string> tracks;
  std::vector<std::string> artists;
  std::vector<std::string> albums;
  std::vector<std::string> searched;
  std::map<std::string, int> genre_totals;
};

class Source {
 public:
  explicit Source(spotify::ServiceFacts& facts);

  // Up to `limit` tracks to go with the seeds (1 to 5 in all, checked before any request),
  // best first, in the service's answer shape. melko's own lists never hold a seed, nor a
  // track this source handed out before in this process.
  Result<spotify::Recommendations> Recommend(const spotify::Client& client, const gctx::Context& ctx,
                                             const spotify::Seeds& seeds, int limit);

  // The candidates of the radio that the first list of this process began, best first, with
  // those handed out already; empty when the lists came from the service.
  std::vector<Candidate> Candidates() const;
  // The seeds of that first list and the albums to read next; empty when the lists came
  // from the service.
  Origin RadioOrigin() const;
  // Candidates a radio kept, for the lists that top it up: they come first, without those
  // in `placed` (the radio's tracks so far), whose artists count towards the artist cap.
  // When they run short, a gathering of at most kRefillRequests stays near `origin` (where
  // one was kept; else near the seeds of the list asked for).
  void Adopt(const std::vector<Candidate>& kept, const std::set<std::string>& placed, const Origin& origin = {});

 private:
  Result<spotify::Recommendations> own(const spotify::Client& client, const gctx::Context& ctx,
                                       const spotify::Seeds& seeds, std::size_t limit);
  std::vector<std::string> pick(const spotify::Seeds& seeds, std::size_t limit) const;
  // The artists of the radio so far, the seed tracks counted before the first list.
  ArtistTally tallyFor(const spotify::Seeds& seeds) const;
  // Every candidate for `seeds` in order: tracks of the seeds' playlists by artists of their
  // genres, the genres' own tracks, then the rest; the user's top tracks only where they
  // relate to the seeds.
  std::vector<std::string> ranked(const SeedSet& seeds, const std::vector<std::string>& seed_artists) const;
  // The albums of the candidates by artists of the first list's genres and of the genre's
  // own tracks, not read yet: one of every artist before a second of any, at most `most`.
  std::vector<std::string> albumsToRead(std::size_t most) const;
  // What a 404 of the service's recommendations teaches the later processes.
  void learnNotFound(const gctx::Context& ctx);

  spotify::ServiceFacts& facts_;
  mutable std::mutex mu_;
  bool own_ = false;
  bool gathered_ = false;
  Findings pool_;
  std::optional<SeedSet> origin_;            // the seeds of the first list, which later lists stay near
  std::vector<std::string> origin_artists_;  // its artists, the main ones first
  std::set<std::string> handed_out_;
  ArtistTally tally_;  // the artists of the radio's tracks so far
  bool gathered_more_ = false;
  int first_sent_ = 0;                    // requests of the first gathering
  bool adopted_ = false;                  // this process tops up a radio that kept its candidates
  std::vector<std::string> kept_;         // adopted candidates, best first
  std::vector<std::string> kept_albums_;  // the adopted radio's albums to read next
  std::set<std::string> placed_;          // the adopted radio's tracks
  // Its own threads, not the commands' pool: a radio asks for its list from a task on that pool,
  // and waits there for these requests. They live as long as the source, so each keeps its
  // connection from one gathering to the next.
  TaskPool workers_{kRequestsInFlight};
};

}  // namespace melko::recommend
