// Turning the bytes of a cover into pixels, refusing what is no picture or too large a one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace melko::cover {

// The largest cover file taken: the service's largest covers are a few hundred kB.
inline constexpr std::size_t kMaxCoverBytes = std::size_t{4} << 20;
// The largest picture taken, in pixels on either side.
inline constexpr int kMaxCoverSide = 4096;

// Pixels as RGBA, 8 bits per channel, rows top to bottom.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Whether `bytes` look like a JPEG file (its start marker), before any library is loaded.
bool LooksLikeJpeg(std::string_view bytes);

// The JPEG file `bytes` as pixels. Fails for anything over kMaxCoverBytes or kMaxCoverSide, for
// bytes that are no JPEG or a damaged one, and when libturbojpeg cannot be loaded.
Result<Pixels> DecodeJpeg(std::string_view bytes);

}  // namespace melko::cover
