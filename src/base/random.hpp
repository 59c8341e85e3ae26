// The random source, passed in so that radios are testable without luck.
#pragma once

#include <cstdint>
#include <mutex>
#include <random>

namespace melko {

class Random {
 public:
  virtual ~Random() = default;
  // A uniform integer in the closed range [lo, hi]; lo when hi < lo.
  virtual std::int64_t Uniform(std::int64_t lo, std::int64_t hi) = 0;
};

// A seeded Mersenne Twister; safe to share between threads.
class SystemRandom final : public Random {
 public:
  SystemRandom() : engine_(std::random_device{}()) {}
  explicit SystemRandom(std::uint64_t seed) : engine_(seed) {}
  std::int64_t Uniform(std::int64_t lo, std::int64_t hi) override {
    if (hi <= lo) return lo;
    std::lock_guard lock(mu_);
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(engine_);
  }

 private:
  std::mutex mu_;
  std::mt19937_64 engine_;
};

}  // namespace melko
