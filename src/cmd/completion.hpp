// Shell completion: the scripts for bash, zsh and fish, and the candidates they offer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cmd/command.hpp"

namespace melko::cmd {

std::string BashCompletion();
std::string ZshCompletion();
std::string FishCompletion();

// The completion command's long help, with the root command's name filled in.
std::string CompletionLongHelp(std::string_view root_name);

// What may follow `words` (the command line after "melko", the last word being the one
// typed so far).
std::vector<std::string> CompletionCandidates(const std::vector<std::string>& words);

}  // namespace melko::cmd
