/*
 * Builds the entry that sets the volume or moves it by 5 percent.
 */
#include "cmd/command.hpp"

namespace melko::cmd {

CommandEntry VolumeCommand() {
  return {
      .use = "volume",
      .aliases = {"v"},
      .short_help = "Sets the volume",
      .long_help =
          "Sets the volume to the given percent [0-100] or increases/decreases by 5 percent if you say up or down",
      .rule = ArgRule::AtLeastOne,
      .kind = Kind::Control,
      .handler = [](const Invocation& in) -> Status {
        // ArgRule::AtLeastOne is what makes args[0] exist; further words are ignored. A word that
        // is neither "up" nor "down" must parse as a number, and otherwise the parse error is the
        // result.
        const std::string& word = in.args[0];
        if (word == "up") return in.commands.ChangeVolume(in.ctx, 5);
        if (word == "down") return in.commands.ChangeVolume(in.ctx, -5);
        auto percent = ParseDecimal(word);
        if (!percent) return percent.error();
        return in.commands.SetVolume(in.ctx, *percent);
      },
      .arg_words = {"up", "down"},
      .hands_over = true,
  };
}

}  // namespace melko::cmd
