// The help entries under the list. They are only shown: the keys themselves are tested by name in Update.
#pragma once

#include <vector>

#include "term/key_binding.hpp"

namespace melko::tui {

// The one-line help: back, search, quit, start radio, copy url, select device.
std::vector<term::KeyBinding> ShortHelpKeys();
// The full help: the short entries with seek and volume between search and quit.
std::vector<term::KeyBinding> FullHelpKeys();

}  // namespace melko::tui
