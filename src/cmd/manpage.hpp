// The manual page melko.1, made from the command table.
#pragma once

#include <string>

namespace melko::cmd {

// The page in roff (man macros): every command with its aliases, arguments and flags, the
// exit statuses, the environment and the files.
std::string ManPage();

}  // namespace melko::cmd
