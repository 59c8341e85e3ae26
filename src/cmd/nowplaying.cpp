/*
 * Prints the playing song as the stock line or through a template, once or repeatedly; --format
 * and --follow are independent, so Run chooses among four calls. The template is parsed twice:
 * CheckFlags rejects a bad one before any handler runs, and Run parses it again because flags
 * arrive as text.
 */
#include "cmd/command.hpp"
#include "cmd/follow_output.hpp"
#include "commands/now_template.hpp"

namespace melko::cmd {
namespace {

// Kind::Silent makes root.cpp drop most handler errors and exit 0, so a bad template has to fail
// here to be reported with the usage.
Status CheckFlags(const FlagValues& flags) {
  if (const auto format = flags.find("format"); format != flags.end()) {
    auto parsed = commands::NowTemplate::Parse(format->second);
    if (!parsed) return parsed.error();
  }
  return {};
}

Status Run(const Invocation& in) {
  const auto format = in.flags.find("format");
  if (format == in.flags.end()) {
    if (!in.Has("follow")) return in.commands.NowPlaying(in.ctx);
    return in.commands.Follow(in.ctx, commands::NowLine, StdoutFollowHooks(false));
  }
  auto parsed = commands::NowTemplate::Parse(format->second);
  if (!parsed) return parsed.error();
  if (!in.Has("follow")) return in.commands.NowPlayingFormat(in.ctx, *parsed);
  // The callback captures its own copy of the template, so it does not depend on this function's
  // locals.
  const commands::NowTemplate tmpl = *parsed;
  return in.commands.Follow(
      in.ctx, [tmpl](const commands::NowState& now) { return tmpl.Render(now); },
      StdoutFollowHooks(tmpl.UsesProgress()));
}

}  // namespace

// With --follow, serves_controls is true: root.cpp then declines a served run, and the shell's own
// process does the following.
CommandEntry NowPlayingCommand() {
  return {
      .use = "nowplaying",
      .aliases = {"now"},
      .short_help = "Shows song and artist of currently playing song",
      .long_help = "Shows song and artist of currently playing song, useful for scripting",
      .rule = ArgRule::Any,
      .kind = Kind::Silent,
      .handler = Run,
      .flags = {{.name = "follow", .value_name = "", .help = "keep running, printing a line whenever it changes"},
                {.name = "format",
                 .value_name = "TEMPLATE",
                 .help = "fill a template with the fields {title} {artist} {artists} {album}\n"
                         "{state} {icon} {progress} {duration} {percent} {shuffle} {repeat}\n"
                         "{device} {volume} {link}; {title:30} cuts to 30 characters,\n"
                         "{{ and }} are braces"}},
      .check_flags = CheckFlags,
      .hands_over = true,
      .serves_controls = [](const FlagValues& flags) { return flags.count("follow") != 0; },
  };
}

}  // namespace melko::cmd
