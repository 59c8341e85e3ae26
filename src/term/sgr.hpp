// The attributes of a cell and their SGR ("select graphic rendition") escape sequences.
#pragma once

#include <string>
#include <string_view>

#include "term/color.hpp"

namespace melko::term {

// How one cell (or a run of text) is drawn.
struct CellStyle {
  Color fg;                // foreground; none is the terminal's default
  Color bg;                // background; none is the terminal's default
  bool bold = false;       // bold or bright text
  bool faint = false;      // dimmed text
  bool italic = false;     // italic text
  bool underline = false;  // underlined text
  bool reverse = false;    // foreground and background swapped

  // True when nothing differs from the terminal's default look.
  bool plain() const { return *this == CellStyle{}; }
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// The escape sequence that switches from the default look to `style` under `profile` ("" when plain).
std::string SgrSequence(const CellStyle& style, ColorProfile profile);

// The escape sequence that goes back to the default look.
inline constexpr std::string_view kSgrReset = "\x1b[0m";

// Applies the parameters of one SGR sequence (the text between "ESC [" and "m") to `style`.
void ApplySgrParameters(CellStyle& style, std::string_view parameters);

}  // namespace melko::term
