/*
 * Prints the player status in one of three ways: JSON once, a waybar line once, or a waybar line
 * again at each change. CheckFlags refuses the combinations that Run has no form for, and Run then
 * picks the form by which flags are present.
 */
#include "cmd/command.hpp"
#include "cmd/follow_output.hpp"
#include "commands/waybar.hpp"

namespace melko::cmd {
namespace {

constexpr std::string_view kWaybar = "waybar";

// Passes when neither flag is given. A bare --follow is refused, and so is a --format other than
// waybar, with or without --follow.
Status CheckFlags(const FlagValues& flags) {
  if (const auto format = flags.find("format"); format != flags.end() && format->second != kWaybar) {
    return Error("unknown format \"" + format->second + "\" for \"melko status\" (known: waybar)");
  }
  if (flags.count("follow") != 0 && flags.count("format") == 0) {
    return Error("--follow needs --format waybar (the status JSON spans many lines)");
  }
  return {};
}

// Tests only that a format is present, not which one, and so relies on CheckFlags. A second format
// needs a branch here as well as there.
Status Run(const Invocation& in) {
  if (!in.Has("format")) return in.commands.Status(in.ctx);
  if (!in.Has("follow")) return in.commands.StatusWaybar(in.ctx);
  return in.commands.Follow(in.ctx, commands::WaybarLine, StdoutFollowHooks(true));
}

}  // namespace

CommandEntry StatusCommand() {
  return {
      .use = "status",
      .aliases = {},
      .short_help = "Returns player status in json",
      .long_help = "Returns all player status in json, useful for scripting",
      .rule = ArgRule::Any,
      .kind = Kind::Silent,
      .handler = Run,
      .flags = {{.name = "follow", .value_name = "", .help = "keep running, printing a line whenever it changes"},
                {.name = "format", .value_name = "FORMAT", .help = "print another form: waybar", .values = {"waybar"}}},
      .check_flags = CheckFlags,
      .hands_over = true,
      .serves_controls = [](const FlagValues& flags) { return flags.count("follow") != 0; },
  };
}

}  // namespace melko::cmd
