// One row of the command table: everything help, argument checks and completion need.
#pragma once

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
};

// How many arguments a command takes; checked after the initialisers ran.
enum class ArgRule { Any, AtMostOne, ExactlyOne, AtLeastOne, OneShell };

// What a handler gets to work with.
struct Invocation {
  gctx::Context& ctx;
  commands::Commands& commands;
  const std::vector<std::string>& args;
  std::ostream& out;
};

using Handler = Status (*)(const Invocation&);

struct CommandSpec {
  std::string_view use;  // the use line; its first word is the name
  std::vector<std::string_view> aliases;
  std::string_view short_help;
  std::string_view long_help;
  ArgRule rule = ArgRule::Any;
  Kind kind = Kind::Silent;
  Handler handler = nullptr;
  std::vector<std::string_view> arg_words;  // completion candidates for the first argument
  bool hidden = false;

  std::string_view name() const { return use.substr(0, use.find(' ')); }
};

// Reads a decimal integer with an optional sign and nothing around it.
Result<int> ParseDecimal(const std::string& text);

// The table rows, one per subcommand file.
CommandSpec ClearRadioCommand();
CommandSpec CompletionCommand();
CommandSpec DevicesCommand();
CommandSpec LikeCommand();
CommandSpec LinkCommand();
CommandSpec LinkContextCommand();
CommandSpec MuteCommand();
CommandSpec NextCommand();
CommandSpec NowPlayingCommand();
CommandSpec PauseCommand();
CommandSpec PlayCommand();
CommandSpec PlayUrlCommand();
CommandSpec PreviousCommand();
CommandSpec RadioCommand();
CommandSpec RefillRadioCommand();
CommandSpec RepeatCommand();
CommandSpec SeekCommand();
CommandSpec SetDeviceCommand();
CommandSpec ShuffleCommand();
CommandSpec StatusCommand();
CommandSpec TogglePlayCommand();
CommandSpec TracksCommand();
CommandSpec TuiCommand();
CommandSpec UnlikeCommand();
CommandSpec UnmuteCommand();
CommandSpec VolumeCommand();

}  // namespace melko::cmd
