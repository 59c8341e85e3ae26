// Starting the interface with a chosen terminal and clipboard (StartTea uses the real ones).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/error.hpp"
#include "commands/commands.hpp"
#include "gctx/context.hpp"
#include "term/terminal.hpp"
#include "tui/model.hpp"

namespace melko::tui {

struct StartOptions {
  InitOptions init;                                           // clipboard and poller
  std::function<std::unique_ptr<term::Terminal>()> terminal;  // unset: the process's own terminal
  std::string log_file;  // while the screen is up, standard error goes here ("": left as it is)
};

// Builds the model; when that fails, writes "UH OH" to the commands' output and returns the error without
// taking the terminal over. Otherwise runs the program until it quits, then stops the poller and waits for
// the background tasks. A login that can no longer be refreshed ends it with that error.
Status RunInterface(gctx::Context& ctx, commands::Commands& commands, const std::string& mode, StartOptions options);

// Where the interface writes its log records: $XDG_STATE_HOME/melko/tui.log, else
// $HOME/.local/state/melko/tui.log; "" when neither is known.
std::string InterfaceLogFile();

}  // namespace melko::tui
