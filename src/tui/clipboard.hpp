// Writing a text to the system clipboard through the clipboard programs of the desktop the user is on.
#pragma once

#include <string>
#include <vector>

#include "base/env.hpp"
#include "base/error.hpp"

namespace melko::tui {

// The clipboard programs that fit the session `env` describes, in the order they are tried: wl-copy when
// WAYLAND_DISPLAY is set, then "xclip -selection clipboard" and "xsel --clipboard --input" when DISPLAY is
// set. None outside a graphical session (the terminal's own clipboard is the caller's last resort).
std::vector<std::vector<std::string>> ClipboardPrograms(const Environment& env);

// Tries `programs` in turn, each found on `path` (a PATH value), until one takes `text`. Fails with what
// went wrong with each when none did, or when there is none to try.
Status CopyWithPrograms(const std::vector<std::vector<std::string>>& programs, const std::string& path,
                        const std::string& text);

// Writes `text` to the clipboard with the programs that fit this process's session.
Status SystemClipboard(const std::string& text);

}  // namespace melko::tui
