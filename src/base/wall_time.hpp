// Instants as RFC 3339 text, including Go-style zero time (year 1) that marks "never".
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace melko {

// An instant with nanosecond precision over a range wide enough for year 1.
struct WallTime {
  std::int64_t unix_seconds = kZeroSeconds;
  std::int32_t nanos = 0;

  // 0001-01-01T00:00:00Z, the zero time.
  static constexpr std::int64_t kZeroSeconds = -62135596800;

  static WallTime Zero() { return {}; }
  static WallTime FromSystem(std::chrono::system_clock::time_point t);
  bool IsZero() const { return unix_seconds == kZeroSeconds && nanos == 0; }
  std::chrono::system_clock::time_point ToSystem() const;
  // Milliseconds since the Unix epoch.
  std::int64_t UnixMillis() const { return unix_seconds * 1000 + nanos / 1000000; }
  WallTime Plus(std::chrono::nanoseconds d) const;

  auto operator<=>(const WallTime&) const = default;
};

enum class Zone { Utc, Local };

// RFC 3339 with fractional seconds only when non-zero (trailing zeros dropped), and the
// zone offset or "Z" for UTC.
std::string FormatRfc3339(const WallTime& t, Zone zone);

// Reads RFC 3339 text with any offset and optional fraction.
Result<WallTime> ParseRfc3339(std::string_view text);

// The clock, passed in so that expiry rules are testable.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual WallTime Now() const = 0;
};

class SystemClock final : public Clock {
 public:
  WallTime Now() const override { return WallTime::FromSystem(std::chrono::system_clock::now()); }
};

// The process-wide real clock.
const Clock& RealClock();

}  // namespace melko
