/*
 * Measures text in terminal cells and cuts or pads it to fit a width. StringWidth is the core: it
 * steps over escape sequences with EscapeLength, decodes the rest one code point at a time with
 * DecodeRune and adds up what RuneWidth finds in two constant range tables. BlockWidth, Truncate
 * and PadRight build on it, and Truncate walks the text in the same way so that its cut agrees
 * with the measured width. Nothing here keeps state, so the functions can be called in any order.
 */
#include "term/width.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "term/utf8.hpp"

namespace melko::term {
namespace {

using Range = std::pair<char32_t, char32_t>;

// Combining marks and format characters that take no cell of their own.
constexpr std::array kZeroWidth = {
    Range{0x0300, 0x036F},   Range{0x0483, 0x0489}, Range{0x0591, 0x05BD}, Range{0x05BF, 0x05BF}, Range{0x05C1, 0x05C2},
    Range{0x05C4, 0x05C5},   Range{0x05C7, 0x05C7}, Range{0x0610, 0x061A}, Range{0x064B, 0x065F}, Range{0x0670, 0x0670},
    Range{0x06D6, 0x06DC},   Range{0x06DF, 0x06E4}, Range{0x06E7, 0x06E8}, Range{0x06EA, 0x06ED}, Range{0x0900, 0x0902},
    Range{0x093A, 0x093A},   Range{0x093C, 0x093C}, Range{0x0941, 0x0948}, Range{0x094D, 0x094D}, Range{0x0951, 0x0957},
    Range{0x0962, 0x0963},   Range{0x0E31, 0x0E31}, Range{0x0E34, 0x0E3A}, Range{0x0E47, 0x0E4E}, Range{0x1AB0, 0x1AFF},
    Range{0x1DC0, 0x1DFF},   Range{0x200B, 0x200F}, Range{0x202A, 0x202E}, Range{0x2060, 0x2064}, Range{0x20D0, 0x20FF},
    Range{0x302A, 0x302D},   Range{0x3099, 0x309A}, Range{0xFE00, 0xFE0F}, Range{0xFE20, 0xFE2F}, Range{0xFEFF, 0xFEFF},
    Range{0xE0000, 0xE0FFF},
};

// East Asian wide and fullwidth characters, and emoji shown in their picture form.
constexpr std::array kWide = {
    Range{0x1100, 0x115F},   Range{0x231A, 0x231B},   Range{0x2329, 0x232A},   Range{0x23E9, 0x23EC},
    Range{0x23F0, 0x23F0},   Range{0x23F3, 0x23F3},   Range{0x25FD, 0x25FE},   Range{0x2614, 0x2615},
    Range{0x2648, 0x2653},   Range{0x267F, 0x267F},   Range{0x2693, 0x2693},   Range{0x26A1, 0x26A1},
    Range{0x26AA, 0x26AB},   Range{0x26BD, 0x26BE},   Range{0x26C4, 0x26C5},   Range{0x26CE, 0x26CE},
    Range{0x26D4, 0x26D4},   Range{0x26EA, 0x26EA},   Range{0x26F2, 0x26F3},   Range{0x26F5, 0x26F5},
    Range{0x26FA, 0x26FA},   Range{0x26FD, 0x26FD},   Range{0x2705, 0x2705},   Range{0x270A, 0x270B},
    Range{0x2728, 0x2728},   Range{0x274C, 0x274C},   Range{0x274E, 0x274E},   Range{0x2753, 0x2755},
    Range{0x2757, 0x2757},   Range{0x2795, 0x2797},   Range{0x27B0, 0x27B0},   Range{0x27BF, 0x27BF},
    Range{0x2B1B, 0x2B1C},   Range{0x2B50, 0x2B50},   Range{0x2B55, 0x2B55},   Range{0x2E80, 0x3029},
    Range{0x302E, 0x303E},   Range{0x3041, 0x3098},   Range{0x309B, 0x33FF},   Range{0x3400, 0x4DBF},
    Range{0x4E00, 0x9FFF},   Range{0xA000, 0xA4CF},   Range{0xA960, 0xA97F},   Range{0xAC00, 0xD7A3},
    Range{0xF900, 0xFAFF},   Range{0xFE10, 0xFE19},   Range{0xFE30, 0xFE6F},   Range{0xFF00, 0xFF60},
    Range{0xFFE0, 0xFFE6},   Range{0x16FE0, 0x16FE4}, Range{0x17000, 0x18CFF}, Range{0x1B000, 0x1B2FF},
    Range{0x1F004, 0x1F004}, Range{0x1F0CF, 0x1F0CF}, Range{0x1F18E, 0x1F18E}, Range{0x1F191, 0x1F19A},
    Range{0x1F200, 0x1F2FF}, Range{0x1F300, 0x1F320}, Range{0x1F32D, 0x1F335}, Range{0x1F337, 0x1F37C},
    Range{0x1F37E, 0x1F393}, Range{0x1F3A0, 0x1F3CA}, Range{0x1F3CF, 0x1F3D3}, Range{0x1F3E0, 0x1F3F0},
    Range{0x1F3F4, 0x1F3F4}, Range{0x1F3F8, 0x1F3FF}, Range{0x1F400, 0x1F43E}, Range{0x1F440, 0x1F440},
    Range{0x1F442, 0x1F4FC}, Range{0x1F4FF, 0x1F53D}, Range{0x1F54B, 0x1F54E}, Range{0x1F550, 0x1F567},
    Range{0x1F57A, 0x1F57A}, Range{0x1F595, 0x1F596}, Range{0x1F5A4, 0x1F5A4}, Range{0x1F5FB, 0x1F64F},
    Range{0x1F680, 0x1F6C5}, Range{0x1F6CC, 0x1F6CC}, Range{0x1F6D0, 0x1F6D2}, Range{0x1F6D5, 0x1F6DF},
    Range{0x1F6EB, 0x1F6EC}, Range{0x1F6F4, 0x1F6FC}, Range{0x1F7E0, 0x1F7F0}, Range{0x1F90C, 0x1F93A},
    Range{0x1F93C, 0x1F945}, Range{0x1F947, 0x1F9FF}, Range{0x1FA70, 0x1FAFF}, Range{0x20000, 0x2FFFD},
    Range{0x30000, 0x3FFFD},
};

// Binary search that needs the ranges sorted by their first value and not overlapping; a range
// added out of order makes lookups miss.
template <std::size_t N>
bool InTable(const std::array<Range, N>& table, char32_t rune) {
  // Finds the first range that begins after the rune, so the one before it is the only range that
  // can hold the rune. For 0x0488 that is 0x0483 to 0x0489, a hit; 0x0500 lands on the same range
  // but lies past its end, a miss.
  const auto it = std::upper_bound(table.begin(), table.end(), rune,
                                   [](char32_t value, const Range& range) { return value < range.first; });
  // The rune lies below the whole table, and there is no earlier range to step back to.
  if (it == table.begin()) return false;
  return rune <= std::prev(it)->second;
}

}  // namespace

int RuneWidth(char32_t rune) {
  // Line breaks and tabs fall in here too and count as 0.
  if (rune < 0x20 || (rune >= 0x7F && rune < 0xA0)) return 0;
  // A shortcut that spares plain Latin text both searches. It holds because kZeroWidth begins at
  // 0x0300 and kWide at 0x1100; a range added below those bounds would never be reached.
  if (rune < 0x300) return 1;
  if (InTable(kZeroWidth, rune)) return 0;
  if (rune >= 0x1100 && InTable(kWide, rune)) return 2;
  return 1;
}

// The result never reaches past the end of the text: a CSI or OSC sequence without its end takes
// all the bytes that are left. For "\x1b[31m" at position 0 it is 5.
std::size_t EscapeLength(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || text[pos] != '\x1b') return 0;
  // A lone ESC at the end still counts as one byte, since 0 would tell the caller that no escape
  // starts here.
  if (pos + 1 >= text.size()) return 1;
  const char kind = text[pos + 1];
  if (kind == '[') {
    // Starts after the bracket, which is itself in the range of final bytes and would end the
    // sequence at once.
    std::size_t i = pos + 2;
    while (i < text.size()) {
      const auto c = static_cast<unsigned char>(text[i]);
      // Moves on before the test, so that the final byte is counted as part of the sequence.
      ++i;
      if (c >= 0x40 && c <= 0x7E) break;
    }
    return i - pos;
  }
  if (kind == ']') {  // OSC, ended by BEL or ESC backslash
    std::size_t i = pos + 2;
    while (i < text.size()) {
      if (text[i] == '\a') return i + 1 - pos;
      // An ESC without a backslash after it does not end the sequence and is skipped like its
      // other bytes.
      if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '\\') return i + 2 - pos;
      ++i;
    }
    return i - pos;
  }
  return 2;
}

// An "a", a bold sequence and U+754C give 1 + 0 + 2 = 3 cells. Line breaks add nothing, so several
// lines would be summed as one; BlockWidth splits them first.
int StringWidth(std::string_view text) {
  int width = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (const std::size_t esc = EscapeLength(text, pos)) {
      pos += esc;
      continue;
    }
    const DecodedRune r = DecodeRune(text.substr(pos));
    // An invalid sequence counts as one cell, the width RuneWidth gives U+FFFD. Its size is at
    // least 1 on text that is not empty, so the loop moves forward even on bad bytes.
    width += r.valid ? RuneWidth(r.rune) : 1;
    pos += r.size;
  }
  return width;
}

int BlockWidth(std::string_view text) {
  int widest = 0;
  std::size_t start = 0;
  // The bound includes the text's size so that an empty text or an empty last line is still
  // visited; without a further line break, start becomes size + 1 and the loop ends.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    widest = std::max(widest, StringWidth(text.substr(start, end - start)));
    start = end + 1;
  }
  return widest;
}

// The result can be narrower than the width, as a wide character is never split. Three wide
// characters (6 cells) cut to 4 with a one-cell tail leave room for 3: the first takes 2, the
// second would make 4, so the result is one character and the tail, 3 cells.
std::string Truncate(std::string_view text, int width, std::string_view tail) {
  if (StringWidth(text) <= width) return std::string(text);
  const int tail_width = StringWidth(tail);
  const int room = width - tail_width;
  // Not even the tail fits, so the result is empty, without any escape sequences.
  if (room < 0) return std::string(tail.substr(0, 0));
  std::string out;
  int used = 0;
  bool styled = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (const std::size_t esc = EscapeLength(text, pos)) {
      out.append(text.substr(pos, esc));
      styled = true;
      pos += esc;
      continue;
    }
    const DecodedRune r = DecodeRune(text.substr(pos));
    const int w = r.valid ? RuneWidth(r.rune) : 1;
    // Strictly greater, so that a combining mark of width 0 is still kept when the room is used up
    // and stays with its letter.
    if (used + w > room) break;
    out.append(text.substr(pos, r.size));
    used += w;
    pos += r.size;
  }
  out.append(tail);
  // The cut may have dropped the sequence that ended a style. The reset comes after the tail,
  // which is therefore drawn in the style in force at the cut.
  if (styled) out.append("\x1b[0m");
  return out;
}

std::string PadRight(std::string_view text, int width) {
  std::string out(text);
  // Counted in cells, not bytes: one wide character padded to 4 gets two blanks, though it takes
  // three or four bytes.
  const int have = StringWidth(text);
  if (have < width) out.append(static_cast<std::size_t>(width - have), ' ');
  return out;
}

std::string Repeat(std::string_view piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out.append(piece);
  return out;
}

}  // namespace melko::term
