/*
 * Seeks by direction or to an absolute second, trying the direction words before parsing a number.
 * Failures other than nothing-to-do are reported without usage text.
 */
#include "cmd/command.hpp"

namespace melko::cmd {

CommandEntry SeekCommand() {
  return {
      .use = "seek {forward/backward/songposition in seconds}",
      .aliases = {"s"},
      .short_help = "Seeks forward/backward or to a given second",
      .long_help = "Seeks forward or backward, or seeks to a given position in seconds",
      .rule = ArgRule::AtLeastOne,
      .kind = Kind::Control,
      .handler = [](const Invocation& in) -> Status {
        // ArgRule::AtLeastOne is checked before the handler, so the first word exists; later words
        // are ignored.
        const std::string& word = in.args[0];
        if (word == "forward" || word == "f") return in.commands.Seek(in.ctx, true);
        if (word == "backward" || word == "b") return in.commands.Seek(in.ctx, false);
        auto seconds = ParseDecimal(word);
        if (!seconds) return seconds.error();
        // Seconds beyond what fits in milliseconds are clamped rather than wrapped around.
        const long long ms = static_cast<long long>(*seconds) * 1000;
        // For example, 2147483 seconds gives 2147483000 and passes unchanged, while 2147484 gives
        // 2147484000 and becomes 2147483647. The product is computed as long long, so it cannot
        // overflow before this test.
        const long long clamped = ms > INT32_MAX ? INT32_MAX : (ms < INT32_MIN ? INT32_MIN : ms);
        return in.commands.SetPosition(in.ctx, static_cast<int>(clamped));
      },
      .arg_words = {"forward", "backward", "f", "b"},
      .hands_over = true,
  };
}

}  // namespace melko::cmd
