// A Spotify account on the emulator and a melko home signed in to it, for tests of the
// operations in process and of the built executable.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/commands.hpp"
#include "emulator/emulator.hpp"
#include "gctx/context.hpp"
#include "support/melko_process.hpp"

namespace melko::testing {

// What a fatal handler throws in tests instead of ending the process.
struct FatalExit : std::runtime_error {
  FatalExit(int c, const std::string& message) : std::runtime_error(message), code(c) {}
  int code;
};

// The callback port written into client.yml (tests that do a browser login pick their own).
inline constexpr int kTestCallbackPort = 8888;

class EmulatedAccount {
 public:
  explicit EmulatedAccount(emulator::Options options = {});
  ~EmulatedAccount();

  emulator::Emulator& emu() const { return *emulator_; }
  const MelkoHome& home() const { return home_; }

  // client.yml for the emulator's application; auth.json with a fresh token pair.
  void WriteConfig(int port = kTestCallbackPort) const;
  void WriteToken(std::chrono::seconds lifetime = std::chrono::seconds(3600)) const;

  // The operations object of one process, signed in through the files above; its standard
  // output is captured (see Out()).
  commands::Commands& commands();
  // Ends that process: the next commands() is a new one that reads melko's files afresh.
  void NewProcess() { commands_.reset(); }
  gctx::Context& ctx() { return ctx_; }
  std::string Out() const { return out_.str(); }
  void ClearOut() { out_.str(""); }

  // The environment for running the built melko against this emulator.
  std::map<std::string, std::string> MelkoEnv() const;
  ProcessResult RunMelko(const std::vector<std::string>& args) const;

  // Web API requests (path under /v1/) logged so far, oldest first.
  std::vector<emulator::LoggedRequest> ApiRequests() const;
  // "METHOD /path" of each Web API request, for comparing sequences.
  std::vector<std::string> ApiCalls() const;

 private:
  MelkoHome home_;
  std::unique_ptr<emulator::Emulator> emulator_;
  gctx::Context ctx_;
  std::ostringstream out_;
  std::unique_ptr<commands::Commands> commands_;
};

}  // namespace melko::testing
