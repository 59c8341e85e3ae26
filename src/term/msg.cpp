/*
 * Derives a key message's Alt flag and text from its name.
 */
#include "term/msg.hpp"

#include "term/utf8.hpp"

namespace melko::term {

KeyMsg Key(std::string_view name) {
  KeyMsg key;
  key.name = std::string(name);
  std::string_view rest = name;
  if (rest.size() > 4 && rest.substr(0, 4) == "alt+") {
    key.alt = true;
    rest.remove_prefix(4);
  }
  const DecodedRune first = DecodeRune(rest);
  // Only a lone printable rune is text: "alt+x" gives "x", "up" gives none.
  if (first.valid && first.size == rest.size() && first.rune >= 0x20 && first.rune != 0x7F)
    key.text = std::string(rest);
  return key;
}

}  // namespace melko::term
