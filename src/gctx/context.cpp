/*
 * Builds the run context and joins the operands of its Println into one message.
 */
#include "gctx/context.hpp"

namespace melko::gctx {
namespace detail {

std::string JoinPrint(const std::vector<Operand>& operands) {
  std::string out;
  for (std::size_t i = 0; i < operands.size(); ++i) {
    // The operands "a", 1, 2, "b" give "a1 2b": text on either side suppresses the blank.
    if (i > 0 && !operands[i - 1].is_string && !operands[i].is_string) out += ' ';
    out += operands[i].text;
  }
  return out;
}

}  // namespace detail

Context NewContext(std::stop_token cancel) { return Context(Logger(), Logger(), std::move(cancel)); }

}  // namespace melko::gctx
