// The resident's side: a long-running melko serves shell commands on a Unix socket. Of several
// residents the first owns the socket; the others stand by and the next takes it over when the
// owner ends. Only this user's connections are served; a request is small and must arrive
// within a deadline, or the connection is dropped and the resident carries on.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "handoff/wire.hpp"

namespace melko::handoff {

// How one request went: run (its reply goes back) or declined (the shell runs it itself).
struct Outcome {
  bool served = false;
  std::string reason;  // why it was declined
  Reply reply;
};

// Runs one request. `confirm` must be called right before the run does anything that acts on
// the world: it tells the shell, which then waits for the reply; false means the shell gave up
// (it runs the command itself), and the run must not go on.
using ServeFunction = std::function<Outcome(const Request& request, const std::function<bool()>& confirm)>;

struct ResidentOptions {
  std::string dir;                                   // holds the socket and its lock (see socket_dir.hpp)
  uid_t peer_uid = getuid();                         // the only user whose connections are served
  std::chrono::milliseconds request_deadline{1000};  // for the request to arrive
  std::chrono::milliseconds standby_poll{100};       // how often a standing-by resident asks again
  std::size_t max_connections = 8;                   // more at once are dropped (the shell runs directly)
  std::function<void(const std::string&)> log;       // refusals and failures
  std::function<void()> on_owner;                    // once, when this resident takes the socket
};

class Resident {
 public:
  Resident(ResidentOptions options, ServeFunction serve);
  // Stops taking connections, waits for the runs under way, removes the socket and lets the
  // next resident take it.
  ~Resident();
  Resident(const Resident&) = delete;
  Resident& operator=(const Resident&) = delete;

  // Whether this resident holds the socket now.
  bool Owner() const { return owner_.load(); }

 private:
  void Run();
  void Own();
  void Handle(int fd);
  void Log(const std::string& message) const;
  // The next connection of this user, or -1 when the resident stops.
  int Accept();
  // Takes connections in turn with the other workers (one waits on the socket at a time) and
  // runs each it took, so that no thread stands between the shell and its run.
  void Work();
  // Lets the workers finish the connections in hand, then ends them.
  void StopWorkers();

  ResidentOptions options_;
  ServeFunction serve_;
  std::atomic<bool> owner_{false};
  std::atomic<bool> stopping_{false};
  int wake_fd_ = -1;
  std::mutex mu_;
  std::condition_variable wake_;
  // The workers: started as needed up to max_connections and kept until the resident ends, so
  // that a control costs no thread start or end.
  std::mutex pool_mu_;
  std::condition_variable pool_cv_;
  int listen_fd_ = -1;
  bool taking_ = false;   // a worker waits on the socket
  std::size_t idle_ = 0;  // workers waiting for their turn, or started and about to
  bool workers_stop_ = false;
  std::vector<std::thread> workers_;
  std::thread thread_;
};

}  // namespace melko::handoff
