// Help and usage texts, generated from the command table.
#pragma once

#include <string>

#include "cmd/command.hpp"

namespace melko::cmd {

// Help of the root command, listing every command that is not hidden.
std::string RootHelp(bool with_verbose);
// Help of one subcommand: long text, usage, aliases, flags.
std::string CommandHelp(const CommandEntry& entry, bool with_verbose);
// The usage block printed after an error.
std::string RootUsage(bool with_verbose);
std::string CommandUsage(const CommandEntry& entry, bool with_verbose);

}  // namespace melko::cmd
