/*
 * Sets up the object behind the subcommands: its default settings, its fatal handler and the parts
 * it owns. Constructing it makes no client; that is left to SignIn, Login or the first call of
 * Client.
 */
#include "commands/commands.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "auth/login.hpp"
#include "base/env.hpp"
#include "base/task_pool.hpp"
#include "config/values.hpp"
#include "cover/source.hpp"
#include "recommend/source.hpp"
#include "spotify/client.hpp"
#include "spotify/service_facts.hpp"

namespace melko::commands {
namespace {

// The most requests a radio sends at once: four follow-up lists, the first batch and the pause.
constexpr std::size_t kWorkers = 6;

}  // namespace

// Standard output is flushed first, so that what was already printed comes out before the message.
// An empty message prints nothing, not even a newline.
void DefaultFatal(int code, const std::string& message) {
  std::cout.flush();
  if (!message.empty()) {
    std::fputs(message.c_str(), stderr);
    std::fputc('\n', stderr);
  }
  std::fflush(stderr);
  std::exit(code);
}

// An empty TMPDIR counts as unset and gives /tmp. Both standard input and output must be terminals
// for at_terminal, so a piped command starts no browser login by itself.
Settings DefaultSettings() {
  const Environment env = ProcessEnvironment();
  const auto tmp = env("TMPDIR");
  const auto config_dir = config::UserConfigDir(env);
  return {
      // Start-up refuses to run a command when there is no configuration folder at all.
      .config_dir = config_dir ? *config_dir : "",
      .tmp_dir = tmp && !tmp->empty() ? *tmp : "/tmp",
      .cover_dir = cover::DefaultCacheDir(env),
      .api_base = spotify::DefaultApiBase(),
      .accounts_base = auth::DefaultAccountsBase(),
      .open_browser = auth::OpenWithXdgOpen,
      .clock = std::make_shared<SystemClock>(),
      .random = std::make_shared<SystemRandom>(),
      .at_terminal = isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1,
  };
}

// Members are initialised in the order the class declares them, not the order written here. facts_
// needs settings_ in place, because MelkoFile reads its config_dir, and recommender_ needs facts_;
// keep that order when moving declarations.
Commands::Commands(gctx::Context& context, std::ostream& out, FatalHandler fatal, Settings settings)
    : Context(context),
      out_(out),
      fatal_(std::move(fatal)),
      settings_(std::move(settings)),
      facts_(std::make_shared<spotify::ServiceFacts>(MelkoFile("service.json"), settings_.clock,
                                                     config::ProcessValues().ClientId)),
      recommender_(std::make_unique<recommend::Source>(*facts_)),
      workers_(std::make_unique<TaskPool>(kWorkers)),
      covers_(std::make_unique<cover::CoverSource>(cover::CoverCache(settings_.cover_dir))) {}

std::string Commands::MelkoFile(const std::string& leaf) const { return config::MelkoPath(settings_.config_dir, leaf); }

// Defined here because the header only forward-declares the types its unique_ptr members own, and
// deleting them needs the full definitions.
Commands::~Commands() = default;

}  // namespace melko::commands
