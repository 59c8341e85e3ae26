// Writing a text to the system clipboard through the clipboard program the desktop provides.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace melko::tui {

// The command line of the first clipboard program found on `path` (a PATH value): wl-copy, then
// "xclip -selection clipboard", then "xsel --clipboard --input"; nullopt when none is installed.
std::optional<std::vector<std::string>> ClipboardCommand(const std::string& path);

// Runs `argv` without a shell, with `text` on its standard input and its output discarded, and waits for it.
// Fails when it cannot start, exits with a non-zero status or has not ended after a few seconds.
Status RunWithInput(const std::vector<std::string>& argv, const std::string& text);

// Writes `text` to the system clipboard with the program ClipboardCommand finds on this process's PATH.
Status SystemClipboard(const std::string& text);

}  // namespace melko::tui
