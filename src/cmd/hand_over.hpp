// Shell commands run by a melko that already runs (the interface, `melko mpris`, a follower):
// the shell's offer, and the serving of it in the resident. The socket and its wire are in
// src/handoff; what may be handed over is the command table's `hands_over`.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "cmd/command.hpp"
#include "gctx/context.hpp"

namespace melko::cmd {

// Turns the hand-over off for the shell commands of a process when set to 1.
inline constexpr const char* kNoHandOffVariable = "MELKO_NO_HANDOFF";
// How long, in milliseconds, a shell command waits for a resident's first answer (default 50)
// before it runs the command itself; more for a machine under heavy load.
inline constexpr const char* kHandOffWaitVariable = "MELKO_HANDOFF_WAIT_MS";
// How often, in milliseconds, a resident refreshes its connection to the service (default
// 30000); less where the network gives up idle connections sooner.
inline constexpr const char* kKeepWarmVariable = "MELKO_KEEP_WARM_MS";

// The table row the first word of `args` names, aliases resolved as the parser resolves them;
// nullptr for none.
const CommandEntry* NamedCommand(const std::vector<std::string>& args);

// The variables a run depends on, as NAME=VALUE for those that are set, in a fixed order; a
// resident runs a command only for a shell whose list is the same as its own.
std::vector<std::string> RunShapingEnvironment(const Environment& env);

// The working directory, "" when it cannot be read.
std::string CurrentDir();

// Offers the command line to the resident, if one runs and the command may be handed over.
// When the resident ran it, its output is written to `out` and `err` as it was printed there and
// its exit status is returned; nullopt means: run it here. With --verbose a trace record on
// `err` says which way it went.
std::optional<int> HandOverToResident(const std::vector<std::string>& args, const Environment& env, std::ostream& out,
                                      std::ostream& err);

// While one lives, this process serves the shell's commands (only where XDG_RUNTIME_DIR is set).
class ServingControls {
 public:
  virtual ~ServingControls() = default;
};
std::unique_ptr<ServingControls> ServeControls(gctx::Context& ctx, const Environment& env);

}  // namespace melko::cmd
