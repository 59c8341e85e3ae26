// UTF-8 decoding and encoding of single code points.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace melko::term {

// The code point used in place of bytes that are not valid UTF-8.
inline constexpr char32_t kReplacementChar = 0xFFFD;

// One decoded code point and the number of bytes it took.
struct DecodedRune {
  char32_t rune = kReplacementChar;  // the code point, kReplacementChar when invalid
  std::size_t size = 0;              // bytes consumed; 0 only for empty input
  bool valid = false;                // false for invalid or overlong sequences
  bool incomplete = false;           // true when `text` ends inside a valid multi-byte sequence
};

// Decodes the code point at the start of `text`.
DecodedRune DecodeRune(std::string_view text);

// The number of bytes a sequence starting with `lead` claims (1 for ASCII and stray bytes).
std::size_t SequenceLength(unsigned char lead);

// `text` safe to draw: control characters (C0, DEL, C1, so escape sequences too), bidirectional
// controls and invalid bytes become U+FFFD (ReplaceUnsafe of melko's base), so that text from outside can neither
// restyle the screen nor break its lines; zero-width joiners are left out, so that a
// joined emoji is drawn as its pictures side by side. Every text the list draws from its entries goes through here, and
// programs pass outside text in titles and messages through it too.
std::string Printable(std::string_view text);

// Appends the UTF-8 encoding of `rune` to `out`.
void AppendRune(std::string& out, char32_t rune);

// The UTF-8 encoding of `rune`.
std::string EncodeRune(char32_t rune);

}  // namespace melko::term
