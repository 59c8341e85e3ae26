// The resident's side of the hand-over: a shell's command line run here with the shell's
// output captured, through the same Run as in the shell. Only what is process-wide differs: the
// log level and standard error are this thread's (a ThreadLogScope), the configuration is the
// one this process loaded (the environment that shapes it must match), and a failed login ends
// the run, not the process.
#include <optional>

#include "base/files.hpp"
#include "cmd/hand_over.hpp"
#include "cmd/root.hpp"
#include "config/values.hpp"
#include "gctx/log.hpp"
#include "handoff/capture.hpp"
#include "handoff/resident.hpp"
#include "handoff/socket_dir.hpp"
#include "spotify/client.hpp"
#include "spotify/keep_warm.hpp"

namespace melko::cmd {
namespace {

// The fatal handler of a served run: unwinds to ServeRequest instead of ending the process.
struct ServedExit {
  int code;
  std::string message;
};

handoff::Outcome Decline(std::string reason) { return {.served = false, .reason = std::move(reason), .reply = {}}; }

// Whether relative paths make the run depend on the working directory.
bool DependsOnCwd(const Environment& env) {
  const auto tmp = env("TMPDIR");
  return !config::UserConfigDir(env) || (tmp && !tmp->empty() && tmp->front() != '/');
}

handoff::Outcome ServeRequest(const handoff::Request& request, const std::function<bool()>& confirm) {
  const Environment env = ProcessEnvironment();
  if (request.env != RunShapingEnvironment(env)) return Decline("its environment differs");
  if (DependsOnCwd(env) && request.cwd != CurrentDir()) return Decline("its working directory differs");
  const CommandEntry* entry = NamedCommand(request.args);
  if (entry == nullptr || !entry->hands_over) return Decline("not a command that is handed over");
  // A run here must never start a login: that is for the shell, in a terminal.
  const auto config_dir = config::UserConfigDir(env);
  if (!config_dir || !PathExists(config::MelkoPath(*config_dir, "auth.json"))) return Decline("not logged in");

  handoff::Capture capture;
  int status = 0;
  {
    gctx::ThreadLogScope scope(capture.err());
    RunEnv run{.out = capture.out(),
               .err = capture.err(),
               .env = env,
               .fatal =
                   [](int code, const std::string& message) {
                     throw ServedExit{code, message};
                   },
               .confirm_served = confirm};
    try {
      status = Run("tui", request.args, run);
    } catch (const ServedExit& exit) {
      if (!exit.message.empty()) capture.err() << exit.message << "\n";
      status = exit.code;
    }
  }
  if (status == kNotServed) return Decline("the command runs on here");
  return {.served = true, .reason = "", .reply = {.status = status, .chunks = capture.Chunks()}};
}

class Serving final : public ServingControls {
 public:
  Serving(gctx::Context& ctx, const std::string& dir, std::chrono::milliseconds keep_warm)
      : warm_(spotify::DefaultApiBase(), keep_warm),
        resident_(handoff::ResidentOptions{
                      .dir = dir,
                      .log = [&ctx](const std::string& message) { ctx.log.Warn(message); },
                      .on_owner = [this] { warm_.Start(); },
                  },
                  [&ctx](const handoff::Request& request, const std::function<bool()>& confirm) {
                    handoff::Outcome outcome = ServeRequest(request, confirm);
                    if (outcome.served) {
                      ctx.log.Trace("handoff: ran a command for the shell",
                                    {{"status", std::to_string(outcome.reply.status)}});
                    } else {
                      ctx.log.Trace("handoff: left a command to the shell", {{"reason", outcome.reason}});
                    }
                    return outcome;
                  }) {}

 private:
  spotify::KeepWarm warm_;  // before the resident, whose taking the socket starts it
  handoff::Resident resident_;
};

}  // namespace

std::unique_ptr<ServingControls> ServeControls(gctx::Context& ctx, const Environment& env) {
  const auto dir = handoff::SocketDir(env);
  if (!dir) return nullptr;
  auto keep_warm = spotify::KeepWarm::kInterval;
  if (const auto ms = env(kKeepWarmVariable)) {
    if (auto parsed = ParseDecimal(*ms); parsed && *parsed > 0) keep_warm = std::chrono::milliseconds(*parsed);
  }
  return std::make_unique<Serving>(ctx, *dir, keep_warm);
}

}  // namespace melko::cmd
