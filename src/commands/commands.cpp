#include "commands/commands.hpp"

#include <cstdio>
#include <cstdlib>

#include "spotify/client.hpp"

namespace melko::commands {

void DefaultFatal(int code, const std::string& message) {
  std::cout.flush();
  if (!message.empty()) {
    std::fputs(message.c_str(), stderr);
    std::fputc('\n', stderr);
  }
  std::fflush(stderr);
  std::exit(code);
}

Commands::Commands(gctx::Context& context, std::ostream& out, FatalHandler fatal)
    : Context(context), out_(out), fatal_(std::move(fatal)) {}

Commands::~Commands() = default;

Error NotBuiltYet(const std::string& operation) {
  return Error(operation + ": not built yet in this version of melko");
}

}  // namespace melko::commands
