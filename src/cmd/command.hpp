// One row of the command table: everything help, argument checks and completion need.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "commands/commands.hpp"
#include "gctx/context.hpp"

namespace melko::cmd {

// What the command layer does with the handler's error.
enum class Kind {
  Report,  // "Error:" on stderr, the text on stdout, exit 1
  Silent,  // dropped, exit 0
  Own,     // the text and a newline on stdout, exit 1
  // A player control: a failure that only means there was nothing to do (pause while paused,
  // nothing playing) is dropped with exit 0; any other, as a Report without the usage, which
  // is no help when the network or the service failed.
  Control,
  Stderr,  // "Error:" and the text on stderr only, exit 1 (long-running services)
};

// How many arguments a command takes; checked after the initialisers ran.
enum class ArgRule { Any, AtMostOne, ExactlyOne, AtLeastOne, OneShell };

// A command's own option: a switch when `value_name` is empty, else an option with a value.
struct FlagSpec {
  std::string_view name;        // the long name without its dashes
  std::string_view value_name;  // shown in help ("TEMPLATE"); empty for a switch
  std::string_view help;
  std::vector<std::string_view> values;  // completion candidates for the value
};

// The flags given on the command line, by long name; a switch maps to "".
using FlagValues = std::map<std::string, std::string, std::less<>>;

// What a handler gets to work with.
struct Invocation {
  gctx::Context& ctx;
  commands::Commands& commands;
  const std::vector<std::string>& args;
  std::ostream& out;
  std::ostream& err;  // notes for the user that are not results
  const FlagValues& flags;

  bool Has(std::string_view flag) const { return flags.find(flag) != flags.end(); }
};

using Handler = Status (*)(const Invocation&);

struct CommandEntry {
  std::string_view use;  // the use line; its first word is the name
  std::vector<std::string_view> aliases;
  std::string_view short_help;
  std::string_view long_help;
  ArgRule rule = ArgRule::Any;
  Kind kind = Kind::Silent;
  Handler handler = nullptr;
  std::vector<std::string_view> arg_words;  // completion candidates for the first argument
  bool hidden = false;
  std::vector<FlagSpec> flags;
  // Checks the flags' values before anything runs; a failure is a command-line error.
  Status (*check_flags)(const FlagValues&) = nullptr;
  // May be run by a melko that already runs (see src/handoff): its result depends only on its
  // command line, the environment that the resident compares, and the account.
  bool hands_over = false;
  // Runs on and serves the shell's commands meanwhile (with these flags, when it says so).
  bool (*serves_controls)(const FlagValues&) = nullptr;

  std::string_view name() const { return use.substr(0, use.find(' ')); }
};

// Reads a decimal integer with an optional sign and nothing around it.
Result<int> ParseDecimal(const std::string& text);

// The table rows, one per subcommand file.
CommandEntry ClearRadioCommand();
CommandEntry CompletionCommand();
CommandEntry DevicesCommand();
CommandEntry LikeCommand();
CommandEntry LinkCommand();
CommandEntry LinkContextCommand();
CommandEntry LoginCommand();
CommandEntry MprisCommand();
CommandEntry MuteCommand();
CommandEntry NextCommand();
CommandEntry NowPlayingCommand();
CommandEntry PauseCommand();
CommandEntry PlayCommand();
CommandEntry PlaylistCommand();
CommandEntry PlayUrlCommand();
CommandEntry PreviousCommand();
CommandEntry QueueCommand();
CommandEntry RadioCommand();
CommandEntry RefillRadioCommand();
CommandEntry RepeatCommand();
CommandEntry SeekCommand();
CommandEntry SetDeviceCommand();
CommandEntry ShuffleCommand();
CommandEntry StatusCommand();
CommandEntry TogglePlayCommand();
CommandEntry TracksCommand();
CommandEntry TuiCommand();
CommandEntry UnlikeCommand();
CommandEntry UnmuteCommand();
CommandEntry VolumeCommand();

}  // namespace melko::cmd
