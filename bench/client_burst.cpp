// A burst of Web API requests through melko's client against the emulator, from one thread and
// from eight: prints requests per second and the TCP connections the emulator accepted.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "emulator/emulator.hpp"
#include "gctx/context.hpp"
#include "spotify/client.hpp"
#include "spotify/player.hpp"
#include "spotify/transport.hpp"

namespace {

// Hands out the one token it was built with on every call and ignores the context, so no token
// refresh happens through it. Nothing in it changes after construction, which lets eight threads
// call it at once.
class FixedToken final : public melko::spotify::TokenSource {
 public:
  explicit FixedToken(std::string token) : token_(std::move(token)) {}
  melko::Result<std::string> AccessToken(const melko::gctx::Context&) override { return token_; }

 private:
  std::string token_;
};

}  // namespace

int main(int argc, char** argv) {
  const int requests = argc > 1 ? std::atoi(argv[1]) : 2000;
  melko::emulator::Options options;
  options.seed = "demo";
  melko::emulator::Emulator emu(options);
  if (!emu.Start()) return 1;
  melko::spotify::Client client(emu.ApiUrl(), std::make_shared<FixedToken>(emu.IssueTokens().access_token));
  const auto ctx = melko::gctx::NewContext();

  for (const int threads : {1, 8}) {
    // ConnectionsOpened is a running total, so each round subtracts the count it started from.
    const int before = emu.ConnectionsOpened();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    int failures = 0;
    std::mutex mu;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        // With the default 2000 requests, a single worker makes all 2000 and each of eight workers
        // makes 250.
        for (int i = 0; i < requests / threads; ++i) {
          if (!melko::spotify::PlayerDevices(client, ctx)) {
            std::lock_guard lock(mu);
            ++failures;
          }
        }
      });
    }
    // Joining first means every worker has finished with failures, so the printf below can read it
    // without the lock.
    for (auto& w : workers) w.join();
    melko::spotify::CloseIdleConnections();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("client_burst: threads=%d requests=%d failures=%d requests_per_second=%.0f connections_opened=%d\n",
                threads, requests, failures, requests / seconds, emu.ConnectionsOpened() - before);
  }
  emu.Stop();
  return 0;
}
