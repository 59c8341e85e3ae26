#include "tui/tui.hpp"

namespace melko::tui {

Status StartTea(gctx::Context&, commands::Commands&, const std::string&) {
  return commands::NotBuiltYet("the terminal interface");
}

}  // namespace melko::tui
