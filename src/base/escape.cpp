/*
 * Makes text fit for display, one UTF-8 sequence at a time. SequenceLength validates the bytes at
 * a position, Decode relies on that check to compute the code point, and IsUnsafeRune judges the
 * result. ReplaceUnsafe and EscapeControls share this walk and step a single byte past malformed
 * input, so that valid text right after it is still recognised. EscapeMarkup looks at single bytes
 * and lets control characters through.
 */
#include "base/escape.hpp"

namespace melko {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendHex(std::string& out, std::string_view prefix, unsigned char byte) {
  out += prefix;
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

// The length of the well-formed UTF-8 sequence at the start of `rest` (1 to 4), or 0.
std::size_t SequenceLength(std::string_view rest) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
  // The bounds test makes a sequence cut off by the end of the text malformed instead of reading
  // past it. The lead byte has no such test, so `rest` must not be empty.
  const auto continuation = [&](std::size_t i) { return i < rest.size() && (byte(i) & 0xc0) == 0x80; };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // 0xc0 and 0xc1 are left out because they could only start overlong forms of code points below
  // 0x80.
  if (lead >= 0xc2 && lead <= 0xdf) return continuation(1) ? 2 : 0;
  if (lead >= 0xe0 && lead <= 0xef) {
    if (!continuation(1) || !continuation(2)) return 0;
    if (lead == 0xe0 && byte(1) < 0xa0) return 0;  // overlong
    if (lead == 0xed && byte(1) > 0x9f) return 0;  // surrogate
    return 3;
  }
  if (lead >= 0xf0 && lead <= 0xf4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if (lead == 0xf0 && byte(1) < 0x90) return 0;  // overlong
    if (lead == 0xf4 && byte(1) > 0x8f) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

// The code point of a well-formed sequence of `n` bytes at the start of `seq`.
char32_t Decode(std::string_view seq, std::size_t n) {
  const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(seq[i])); };
  switch (n) {
    case 1:
      return b(0);
    case 2:
      return ((b(0) & 0x1f) << 6) | (b(1) & 0x3f);
    case 3:
      // For e2 80 ae the parts are 0x2000, 0 and 0x2e, which gives U+202E.
      return ((b(0) & 0x0f) << 12) | ((b(1) & 0x3f) << 6) | (b(2) & 0x3f);
    default:
      return ((b(0) & 0x07) << 18) | ((b(1) & 0x3f) << 12) | ((b(2) & 0x3f) << 6) | (b(3) & 0x3f);
  }
}

constexpr std::string_view kReplacement = "\xef\xbf\xbd";  // U+FFFD

}  // namespace

bool IsUnsafeRune(char32_t rune) {
  if (rune < 0x20 || (rune >= 0x7f && rune < 0xa0)) return true;
  if (rune == 0x061c || rune == 0x200e || rune == 0x200f) return true;
  if (rune == 0x2028 || rune == 0x2029) return true;
  return (rune >= 0x202a && rune <= 0x202e) || (rune >= 0x2066 && rune <= 0x2069);
}

std::string ReplaceUnsafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t n = SequenceLength(text.substr(i));
    const char32_t rune = n == 0 ? 0xfffd : Decode(text.substr(i), n);
    // A malformed byte has rune 0xfffd, so it is never taken for spacing and gets the replacement
    // character.
    const bool spacing = (rune >= '\t' && rune <= '\r') || rune == 0x85 || rune == 0x2028 || rune == 0x2029;
    if (n == 0 || IsUnsafeRune(rune)) {
      if (spacing) {
        out += ' ';
      } else {
        out += kReplacement;
      }
      i += n == 0 ? 1 : n;
      continue;
    }
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Single-byte controls are dealt with here, so a one-byte sequence that gets further down is
    // printable ASCII and is copied.
    if (c < 0x20 || c == 0x7f) {
      switch (c) {
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          AppendHex(out, "\\x", c);
      }
      ++i;
      continue;
    }
    const std::size_t n = SequenceLength(text.substr(i));
    if (n == 0) {
      AppendHex(out, "\\x", c);
      ++i;
      continue;
    }
    // U+0080 to U+009F are encoded as c2 80 to c2 9f.
    if (n == 2 && c == 0xc2 && static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      AppendHex(out, "\\u00", static_cast<unsigned char>(text[i + 1]));
    } else if (const char32_t rune = Decode(text.substr(i), n); n > 1 && IsUnsafeRune(rune)) {
      // Four digits are enough, as every rune IsUnsafeRune accepts lies below U+10000: 0x202e is
      // written as 20 and then 2e.
      AppendHex(out, "\\u", static_cast<unsigned char>(rune >> 8));
      AppendHex(out, "", static_cast<unsigned char>(rune & 0xff));
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::string EscapeMarkup(std::string_view text) {
  std::string out;
  // Each input character is looked at once, so the & of an entity just written is not escaped
  // again; text that already holds &amp; does become &amp;amp;.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace melko
