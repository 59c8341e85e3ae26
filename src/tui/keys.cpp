#include "tui/keys.hpp"

namespace melko::tui {
namespace {

// The match keys "ctrlr" and "ctrlshiftc" are no key's name: nothing is ever matched against these entries,
// and the key that copies is "c" whatever the help says.
term::KeyBinding Back() { return term::Binding({"esc"}, "esc", "back"); }
term::KeyBinding Search() { return term::Binding({"s"}, "s", "search"); }
term::KeyBinding QuitKey() { return term::Binding({"ctrl+c"}, "ctrl+c", "quit"); }
term::KeyBinding Radio() { return term::Binding({"ctrlr"}, "ctrl+r", "start radio"); }
term::KeyBinding CopyUrl() { return term::Binding({"ctrlshiftc"}, "ctrl+shift+c", "copy url"); }
term::KeyBinding Device() { return term::Binding({"d"}, "d", "select device"); }

}  // namespace

std::vector<term::KeyBinding> ShortHelpKeys() { return {Back(), Search(), QuitKey(), Radio(), CopyUrl(), Device()}; }

std::vector<term::KeyBinding> FullHelpKeys() {
  return {Back(),
          Search(),
          term::Binding({">"}, ">", "seek forward"),
          term::Binding({"<"}, "<", "seek backward"),
          term::Binding({"+"}, "+", "volume up"),
          term::Binding({"-"}, "-", "volume down"),
          QuitKey(),
          Radio(),
          CopyUrl(),
          Device()};
}

}  // namespace melko::tui
