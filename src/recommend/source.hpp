// The one source of recommendations behind every radio step. It asks the service first;
// when the service answers that this application has no access to recommendations (404), it
// builds them itself from public playlists for the rest of the process. One 404 may be a
// passing fault: only a second one some minutes after the first makes later processes skip
// the request, and then for some hours, after which the service is asked again.
#pragma once

#include <chrono>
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
// candidates gathered already fall short; and how many are in flight at once.
inline constexpr int kFirstListRequests = 30;
inline constexpr int kLaterListRequests = 12;
inline constexpr std::size_t kRequestsInFlight = 8;

class Source {
 public:
  explicit Source(spotify::ServiceFacts& facts);

  // Up to `limit` tracks to go with the seeds (1 to 5 in all, checked before any request),
  // best first, in the service's answer shape. melko's own lists never hold a seed, nor a
  // track this source handed out before in this process.
  Result<spotify::Recommendations> Recommend(const spotify::Client& client, const gctx::Context& ctx,
                                             const spotify::Seeds& seeds, int limit);

 private:
  Result<spotify::Recommendations> own(const spotify::Client& client, const gctx::Context& ctx,
                                       const spotify::Seeds& seeds, std::size_t limit);
  std::vector<std::string> pick(const spotify::Seeds& seeds, std::size_t limit) const;
  // What a 404 of the service's recommendations teaches the later processes.
  void learnNotFound(const gctx::Context& ctx);

  spotify::ServiceFacts& facts_;
  std::mutex mu_;
  bool own_ = false;
  bool gathered_ = false;
  Findings pool_;
  std::optional<SeedSet> origin_;  // the seeds of the first list, which later lists stay near
  std::set<std::string> handed_out_;
  // Its own threads, not the commands' pool: a radio asks for its list from a task on that pool,
  // and waits there for these requests. They live as long as the source, so each keeps its
  // connection from one gathering to the next.
  TaskPool workers_{kRequestsInFlight};
};

}  // namespace melko::recommend
