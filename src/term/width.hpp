// Display width of text in terminal cells: wide characters take two cells, combining marks none,
// and escape sequences (colours, attributes) take no room at all.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace melko::term {

// Cells taken by one code point: 0 (combining, zero-width, control), 1 or 2 (East Asian wide, emoji).
// A table of our own rather than wcwidth(3), so that widths do not depend on the process locale.
int RuneWidth(char32_t rune);

// Bytes taken by the escape sequence starting at `pos` (CSI, OSC or a two-byte escape), 0 if none starts there.
std::size_t EscapeLength(std::string_view text, std::size_t pos);

// Cells taken by `text` (a single line), skipping escape sequences.
int StringWidth(std::string_view text);

// Cells taken by the widest line of `text`.
int BlockWidth(std::string_view text);

// Cuts `text` (a single line) to at most `width` cells; when it is cut, `tail` takes the last cells.
// Escape sequences are kept, and a reset is appended when any were kept past the cut.
std::string Truncate(std::string_view text, int width, std::string_view tail = "…");

// Pads `text` (a single line) with blanks on the right to `width` cells; wider text is left as it is.
std::string PadRight(std::string_view text, int width);

// A string of `count` copies of `piece` (empty for count <= 0).
std::string Repeat(std::string_view piece, int count);

}  // namespace melko::term
