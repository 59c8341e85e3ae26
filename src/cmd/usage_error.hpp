// What is wrong with a command line the parser refused, in melko's own words.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/command.hpp"

namespace melko::cmd {

struct UsageError {
  std::string text;                      // "unknown flag: --fromat"
  std::vector<std::string> suggestions;  // "--format"
};

// The first flag in `args` that the command `entry` (nullptr: none, the root) and the global
// flags do not know, or that lacks its value. Nothing when every flag is right.
std::optional<UsageError> FlagError(const std::vector<std::string>& args, const CommandEntry* entry, bool with_verbose);

// The commands a word that names none may have meant (by name or alias).
std::vector<std::string> CommandSuggestions(std::string_view word);

// The command a word names, by name or by an alias no earlier command claims; nullptr for none.
const CommandEntry* FindCommand(std::string_view word);

}  // namespace melko::cmd
