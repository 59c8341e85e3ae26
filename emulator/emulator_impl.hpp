// The inside of Emulator, shared by the files that implement its members.
#pragma once

#include <httplib.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "emulator/api.hpp"
#include "emulator/emulator.hpp"
#include "emulator/images.hpp"
#include "emulator/world.hpp"

namespace melko::emulator {

// A fault rule as the emulator keeps it: runs of one fault repeated, so that taking the next
// fault costs the same whatever the count.
struct PendingRule {
  std::string method;
  std::string path;
  std::deque<std::pair<Fault, long long>> runs;  // the fault and how many times it is left
};

struct Emulator::Impl {
  explicit Impl(Options o);

  // The emulator clock: the given clock plus what AdvanceClock added.
  WallTime Now() const;
  // Answers one request that is not an admin request (the lock is taken inside).
  HttpReply Answer(const HttpRequest& request);

  Options options;
  std::shared_ptr<const Clock> clock;
  std::atomic<long long> clock_offset_ms{0};

  mutable std::mutex mu;  // guards world, log and faults
  World world;
  const std::vector<Route> routes;
  ImageServer images;  // has its own lock
  std::deque<LoggedRequest> log;
  std::vector<PendingRule> faults;

  Status seeded;  // the outcome of applying options.seed at construction

  std::atomic<int> connections{0};
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = 0;
};

// GET/POST/DELETE /_emulator/...: the admin side of the public API, for the executable.
HttpReply ServeAdmin(Emulator& emulator, const HttpRequest& request);

// Seeds (state.cpp): fills the user's world. Unknown names fail.
Status ApplySeedTo(World& w, const std::string& name);
Result<SetupResult> ApplySetup(World& w, const WorldSetup& setup);

}  // namespace melko::emulator
