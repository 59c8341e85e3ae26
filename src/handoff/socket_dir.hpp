// Where the resident's socket lives: a folder of melko's own in the user's runtime folder,
// reachable by this user only.
#pragma once

#include <optional>
#include <string>

#include "base/env.hpp"
#include "base/error.hpp"

namespace melko::handoff {

inline constexpr const char* kSocketName = "controls.sock";
inline constexpr const char* kLockName = "controls.lock";

// $XDG_RUNTIME_DIR/melko, or nullopt when XDG_RUNTIME_DIR is unset or not an absolute path.
std::optional<std::string> SocketDir(const Environment& env);
std::string SocketPath(const std::string& dir);

// Makes the folder with mode 0700, or checks the one there: a folder (not a link) of this user,
// its mode narrowed to 0700 when it was wider. A failure names the folder and the reason.
Status PrepareDir(const std::string& dir);

}  // namespace melko::handoff
