#include "term/utf8.hpp"

#include "base/escape.hpp"

namespace melko::term {

std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  return 1;
}

DecodedRune DecodeRune(std::string_view text) {
  DecodedRune out;
  if (text.empty()) return out;
  const auto lead = static_cast<unsigned char>(text[0]);
  out.size = 1;
  if (lead < 0x80) {
    out.rune = lead;
    out.valid = true;
    return out;
  }
  const std::size_t need = SequenceLength(lead);
  if (need == 1) return out;  // continuation byte or invalid lead
  char32_t rune = lead & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < need; ++i) {
    if (i >= text.size()) {
      out.incomplete = true;
      return out;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80) return out;  // a broken sequence counts as one bad byte
    rune = (rune << 6) | (byte & 0x3F);
  }
  const bool overlong = (need == 3 && rune < 0x800) || (need == 4 && rune < 0x10000);
  const bool surrogate = rune >= 0xD800 && rune <= 0xDFFF;
  if (overlong || surrogate || rune > 0x10FFFF) {
    out.size = need;
    return out;
  }
  out.rune = rune;
  out.size = need;
  out.valid = true;
  return out;
}

void AppendRune(std::string& out, char32_t rune) {
  if (rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF)) rune = kReplacementChar;
  if (rune < 0x80) {
    out.push_back(static_cast<char>(rune));
  } else if (rune < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (rune >> 6)));
    out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
  } else if (rune < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (rune >> 12)));
    out.push_back(static_cast<char>(0x80 | ((rune >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (rune >> 18)));
    out.push_back(static_cast<char>(0x80 | ((rune >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((rune >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
  }
}

std::string EncodeRune(char32_t rune) {
  std::string out;
  AppendRune(out, rune);
  return out;
}

std::string Printable(std::string_view text) {
  std::string out = ReplaceUnsafe(text);
  // A zero-width joiner asks the terminal to draw two pictures as one, which some do in two cells, others
  // in four, and a curses screen places as four: the pictures are drawn side by side instead, so that
  // every terminal gives them the cells the screen counts.
  static constexpr std::string_view kJoiner = "\u200d";
  for (std::size_t at = out.find(kJoiner); at != std::string::npos; at = out.find(kJoiner, at))
    out.erase(at, kJoiner.size());
  return out;
}

}  // namespace melko::term
