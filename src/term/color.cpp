/*
 * Turns colours into what a terminal profile can show and into SGR parameters. Reduce keeps a
 * colour that already fits; otherwise it finds the closest palette entry by weighted distance,
 * going through RGB values. The default profile is one process-wide atomic.
 */
#include "term/color.hpp"

#include <array>
#include <atomic>
#include <cstdlib>
#include <limits>

namespace melko::term {
namespace {

struct RgbValue {
  int r, g, b;
};

// The xterm values of the 16 ANSI colours.
constexpr std::array<RgbValue, 16> kAnsiRgb = {{
    {0, 0, 0},
    {205, 0, 0},
    {0, 205, 0},
    {205, 205, 0},
    {0, 0, 238},
    {205, 0, 205},
    {0, 205, 205},
    {229, 229, 229},
    {127, 127, 127},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {92, 92, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

// The steps are uneven (95, then 40 each), so the nearest level is searched for, not computed by
// division.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

// Relaxed order is enough below: the value stands alone and publishes no other data.
std::atomic<ColorProfile> g_profile{ColorProfile::kTrueColor};

int Distance(const RgbValue& a, const RgbValue& b) {
  // Weighted towards green, as the eye is; good enough to pick among palette entries.
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  // At most 9 * 255 * 255 = 585225, well within int.
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// Expects 0 to 255. Index 208 gives i = 192 and so levels 5, 2 and 0: {255, 135, 0}.
RgbValue PaletteRgb(int index) {
  if (index < 16) return kAnsiRgb[static_cast<std::size_t>(index)];
  if (index < 232) {
    const int i = index - 16;
    return {kCubeLevels[static_cast<std::size_t>(i / 36)], kCubeLevels[static_cast<std::size_t>((i / 6) % 6)],
            kCubeLevels[static_cast<std::size_t>(i % 6)]};
  }
  // The gray ramp runs from 8 (index 232) to 238 (index 255).
  const int level = 8 + (index - 232) * 10;
  return {level, level, level};
}

int NearestAnsi(const RgbValue& rgb) {
  int best = 0;
  int best_distance = std::numeric_limits<int>::max();
  for (int i = 0; i < 16; ++i) {
    const int d = Distance(rgb, kAnsiRgb[static_cast<std::size_t>(i)]);
    // Strictly less, so on a tie the lower index wins.
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

int NearestCubeLevel(int value) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(kCubeLevels[static_cast<std::size_t>(i)] - value) <
        std::abs(kCubeLevels[static_cast<std::size_t>(best)] - value))
      best = i;
  }
  return best;
}

// Compares the best cube entry with the best gray. {100, 100, 100} gives cube 59 (95 each,
// distance 225) and gray 241 (98 each, distance 36), so 241 is returned; a tie goes to the cube.
int Nearest256(const RgbValue& rgb) {
  const int ri = NearestCubeLevel(rgb.r), gi = NearestCubeLevel(rgb.g), bi = NearestCubeLevel(rgb.b);
  const int cube = 16 + 36 * ri + 6 * gi + bi;
  const int average = (rgb.r + rgb.g + rgb.b) / 3;
  // Adding 5 before dividing rounds to the nearest step of 10; the ends are clamped to the ramp.
  const int gray_step = average < 8 ? 0 : average > 238 ? 23 : (average - 8 + 5) / 10;
  const int gray = 232 + (gray_step > 23 ? 23 : gray_step);
  return Distance(rgb, PaletteRgb(gray)) < Distance(rgb, PaletteRgb(cube)) ? gray : cube;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Color Color::Hex(std::string_view text) {
  // The short form "#fff" is refused too.
  if (text.size() != 7 || text[0] != '#') return Color();
  int v[6];
  for (std::size_t i = 0; i < 6; ++i) {
    v[i] = HexDigit(text[i + 1]);
    if (v[i] < 0) return Color();
  }
  return Rgb(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
}

void Color::ToRgb(int& r, int& g, int& b) const {
  // The default colour has no RGB value of its own and comes out as black; check none() first
  // where that matters.
  RgbValue rgb{0, 0, 0};
  if (kind_ == Kind::kAnsi || kind_ == Kind::kAnsi256) rgb = PaletteRgb(a_);
  if (kind_ == Kind::kRgb) rgb = {a_, b_, c_};
  r = rgb.r;
  g = rgb.g;
  b = rgb.b;
}

Color Color::Reduce(ColorProfile profile) const {
  if (kind_ == Kind::kNone) return *this;
  switch (profile) {
    case ColorProfile::kAscii:
      return Color();
    case ColorProfile::kAnsi16: {
      if (kind_ == Kind::kAnsi) return *this;
      // The first 16 palette entries are the ANSI colours themselves, so the index carries over
      // without a search.
      if (kind_ == Kind::kAnsi256 && a_ < 16) return Ansi(a_);
      int r = 0, g = 0, b = 0;
      ToRgb(r, g, b);
      return Ansi(NearestAnsi({r, g, b}));
    }
    case ColorProfile::kAnsi256: {
      // ANSI colours stay as they are, since this profile includes them.
      if (kind_ != Kind::kRgb) return *this;
      return Ansi256(Nearest256({a_, b_, c_}));
    }
    case ColorProfile::kTrueColor:
      return *this;
  }
  return *this;
}

std::string Color::SgrParameters(bool background) const {
  switch (kind_) {
    case Kind::kNone:
      return "";
    case Kind::kAnsi:
      // Bright colours have a range of their own: index 1 gives 31 or 41, index 9 gives 91 or 101.
      if (a_ < 8) return std::to_string((background ? 40 : 30) + a_);
      return std::to_string((background ? 100 : 90) + a_ - 8);
    case Kind::kAnsi256:
      return std::string(background ? "48;5;" : "38;5;") + std::to_string(a_);
    case Kind::kRgb:
      return std::string(background ? "48;2;" : "38;2;") + std::to_string(a_) + ";" + std::to_string(b_) + ";" +
             std::to_string(c_);
  }
  return "";
}

ColorProfile DefaultColorProfile() { return g_profile.load(std::memory_order_relaxed); }

void SetDefaultColorProfile(ColorProfile profile) { g_profile.store(profile, std::memory_order_relaxed); }

}  // namespace melko::term
