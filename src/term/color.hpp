// Terminal colours and the colour profiles they are reduced to when rendered.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace melko::term {

// How many colours the output may use; richer colours are reduced to the nearest one available.
enum class ColorProfile {
  kAscii,      // no colours at all
  kAnsi16,     // the 16 ANSI colours
  kAnsi256,    // the 256-colour palette
  kTrueColor,  // 24-bit colours
};

// A colour: none (the terminal's default), one of the 16 ANSI colours, a 256-palette index or an RGB value.
class Color {
 public:
  // The kind of value a colour holds.
  enum class Kind : std::uint8_t { kNone, kAnsi, kAnsi256, kRgb };

  // The terminal's default colour.
  constexpr Color() = default;
  // One of the 16 ANSI colours: 0-7 normal, 8-15 bright.
  static constexpr Color Ansi(int index) { return Color(Kind::kAnsi, index & 15, 0, 0); }
  // An index into the 256-colour palette (0-15 are the ANSI colours).
  static constexpr Color Ansi256(int index) { return Color(Kind::kAnsi256, index & 255, 0, 0); }
  // A 24-bit colour.
  static constexpr Color Rgb(int r, int g, int b) { return Color(Kind::kRgb, r & 255, g & 255, b & 255); }
  // "#rrggbb"; anything else gives the default colour.
  static Color Hex(std::string_view text);

  // The kind of value held.
  constexpr Kind kind() const { return kind_; }
  // True for the terminal's default colour.
  constexpr bool none() const { return kind_ == Kind::kNone; }
  // The palette index of an ANSI or 256-palette colour.
  constexpr int index() const { return a_; }
  // The colour as RGB (palette colours by the usual xterm values).
  void ToRgb(int& r, int& g, int& b) const;

  // This colour as the given profile can show it.
  Color Reduce(ColorProfile profile) const;

  // The SGR parameters that select this colour as foreground (or background), "" for none.
  std::string SgrParameters(bool background) const;

  friend constexpr bool operator==(const Color&, const Color&) = default;

 private:
  constexpr Color(Kind kind, int a, int b, int c)
      : kind_(kind),
        a_(static_cast<std::uint8_t>(a)),
        b_(static_cast<std::uint8_t>(b)),
        c_(static_cast<std::uint8_t>(c)) {}

  Kind kind_ = Kind::kNone;
  std::uint8_t a_ = 0;
  std::uint8_t b_ = 0;
  std::uint8_t c_ = 0;
};

// Names for the 16 ANSI colours.
namespace ansi {
inline constexpr Color kBlack = Color::Ansi(0);
inline constexpr Color kRed = Color::Ansi(1);
inline constexpr Color kGreen = Color::Ansi(2);
inline constexpr Color kYellow = Color::Ansi(3);
inline constexpr Color kBlue = Color::Ansi(4);
inline constexpr Color kMagenta = Color::Ansi(5);
inline constexpr Color kCyan = Color::Ansi(6);
inline constexpr Color kWhite = Color::Ansi(7);
inline constexpr Color kBrightBlack = Color::Ansi(8);
inline constexpr Color kBrightRed = Color::Ansi(9);
inline constexpr Color kBrightGreen = Color::Ansi(10);
inline constexpr Color kBrightYellow = Color::Ansi(11);
inline constexpr Color kBrightBlue = Color::Ansi(12);
inline constexpr Color kBrightMagenta = Color::Ansi(13);
inline constexpr Color kBrightCyan = Color::Ansi(14);
inline constexpr Color kBrightWhite = Color::Ansi(15);
}  // namespace ansi

// The profile that styles render with unless told otherwise (true colour at start).
ColorProfile DefaultColorProfile();
// Sets the profile for all styles rendered from now on; safe to call from any thread.
void SetDefaultColorProfile(ColorProfile profile);

}  // namespace melko::term
