// The terminal backend over ncursesw: the one part of the framework that talks to a real terminal.
#pragma once

#include <memory>

#include "term/terminal.hpp"

namespace melko::term {

// A terminal on standard input and output. Open fails (instead of exiting) when they are not a terminal or
// when TERM names a terminal type that is not known. While open, a crash or termination signal gives the
// previous screen and terminal modes back before the process ends.
std::unique_ptr<Terminal> NewCursesTerminal();

}  // namespace melko::term
