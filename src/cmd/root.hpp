// Start-up, the command table and Execute.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.hpp"
#include "cmd/command.hpp"
#include "commands/commands.hpp"

namespace melko::cmd {

// The subcommands in registration (alphabetical) order; the parser's help comes after them.
const std::vector<CommandEntry>& CommandTable();

// The root command's texts.
inline constexpr std::string_view kRootShort =
    "A spotify TUI and CLI to manage playback, browse library, and generate radios";
inline constexpr std::string_view kRootLong =
    "A spotify TUI and CLI to manage playback, browse library, and generate radios, without leaving the terminal.";

// Everything a run needs from the outside world; tests pass their own.
struct RunEnv {
  std::ostream& out;
  std::ostream& err;
  Environment env = ProcessEnvironment();
  commands::FatalHandler fatal = commands::DefaultFatal;
  // Set when a resident runs the command for a shell (cmd/serve_controls.cpp): called right
  // before the handler; false means the shell gave up and runs it itself. Such a run leaves the
  // process-wide log level and configuration alone.
  std::function<bool()> confirm_served;
};

// What Run returns for a served run that it did not make (the command cannot be handed over
// with these flags, or the shell gave up): the shell runs it itself.
inline constexpr int kNotServed = -1;

// Parses `args` (without the program name), runs the chosen command and returns the exit
// status. With no arguments at all the default command `def_cmd` runs.
int Run(std::string_view def_cmd, std::vector<std::string> args, RunEnv& run_env);

// The program's entry: Run with the process's arguments, streams and environment.
int Execute(std::string_view def_cmd, int argc, char** argv);

// Loads client.yml and the environment into the process-wide Values. Returns the exit
// status to stop with (2) after writing the reason to `err`, or 0.
int initConfig(const Environment& env, std::ostream& err);

}  // namespace melko::cmd
