/*
 * Turns a decimal word into an int, or into an error that quotes the word. Digits are checked by
 * hand because strtoll alone would skip leading blanks and stop quietly at the x of "12x".
 */
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "cmd/command.hpp"

namespace melko::cmd {

Result<int> ParseDecimal(const std::string& text) {
  const std::string prefix = "parsing \"" + text + "\": ";
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Catches both empty text and a lone sign.
  if (i == text.size()) return Error(prefix + "invalid syntax");
  for (std::size_t j = i; j < text.size(); ++j) {
    if (text[j] < '0' || text[j] > '9') return Error(prefix + "invalid syntax");
  }
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE || v > INT_MAX || v < INT_MIN) return Error(prefix + "value out of range");
  return static_cast<int>(v);
}

}  // namespace melko::cmd
