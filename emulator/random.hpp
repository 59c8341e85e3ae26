// A small deterministic random source (SplitMix64) for the catalogue, tokens and shuffle.
#pragma once

#include <cstdint>
#include <string>

namespace melko::emulator {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n); n must be positive.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
  // `n` characters from [0-9A-Za-z].
  std::string Base62(int n) {
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string s;
    s.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) s += kAlphabet[Below(62)];
    return s;
  }

 private:
  std::uint64_t state_;
};

// A stable 64-bit hash of a text (FNV-1a), for choices that must not depend on call order.
inline std::uint64_t StableHash(const std::string& text, std::uint64_t seed = 0xcbf29ce484222325ULL) {
  std::uint64_t h = seed;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

}  // namespace melko::emulator
