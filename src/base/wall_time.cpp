/*
 * Converts between the system clock, a pair of Unix seconds and nanoseconds, and RFC 3339 text.
 * Formatting shifts the seconds by the zone offset, splits them into days and time of day, and
 * turns the days into a date; parsing goes the opposite way and subtracts the offset. Divisions
 * round down throughout, so times before 1970 follow the same path as later ones.
 */
#include "base/wall_time.hpp"

#include <cstdio>
#include <ctime>

namespace melko {
namespace {

// Howard Hinnant's civil-date algorithms, valid for the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the very end; January and February
  // belong to the year before.
  y -= m <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are shifted by 399 to round down.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1970-01-01 has y 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468 is 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. The last day of an era, 146096, gives 145999 /
  // 365, so year 399 and not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months from March, 0 to 11: doy 306 gives 10, which becomes January and moves the year on by
  // one.
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2 ? 1 : 0;
}

// Rounds down for either sign: -1 by 86400 gives -1, where plain division gives 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

long LocalOffsetSeconds(std::int64_t unix_seconds) {
  // Offsets outside time_t's comfortable range (the zero time) are written as UTC.
  if (unix_seconds < -(std::int64_t{1} << 40) || unix_seconds > (std::int64_t{1} << 40)) return 0;
  const auto t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return 0;
  return tm.tm_gmtoff;
}

// Accepts exactly `n` ASCII digits, with no sign or blank, and checks the length itself. `out` may
// hold a partial value after a failure.
bool ReadDigits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
  if (pos + n > s.size()) return false;
  out = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

WallTime WallTime::FromSystem(std::chrono::system_clock::time_point t) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  WallTime w;
  // Rounding down keeps nanos within 0 to 999999999: one nanosecond before 1970 is -1 s and
  // 999999999 ns.
  w.unix_seconds = FloorDiv(ns, 1000000000);
  w.nanos = static_cast<std::int32_t>(ns - w.unix_seconds * 1000000000);
  return w;
}

std::chrono::system_clock::time_point WallTime::ToSystem() const {
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(unix_seconds) + std::chrono::nanoseconds(nanos)));
}

WallTime WallTime::Plus(std::chrono::nanoseconds d) const {
  std::int64_t total = static_cast<std::int64_t>(nanos) + d.count() % 1000000000;
  WallTime w{unix_seconds + d.count() / 1000000000, 0};
  // The total may be negative or exceed a second, and the carry goes into the seconds. 200 ms
  // minus 500 ms is -300 ms, so one second is borrowed and 700 ms remain.
  w.unix_seconds += FloorDiv(total, 1000000000);
  w.nanos = static_cast<std::int32_t>(total - FloorDiv(total, 1000000000) * 1000000000);
  return w;
}

std::string FormatRfc3339(const WallTime& t, Zone zone) {
  const long offset = zone == Zone::Local ? LocalOffsetSeconds(t.unix_seconds) : 0;
  const std::int64_t local = t.unix_seconds + offset;
  const std::int64_t days = FloorDiv(local, 86400);
  const std::int64_t secs = local - days * 86400;
  std::int64_t y = 0;
  unsigned m = 0;
  unsigned d = 0;
  CivilFromDays(days, y, m, d);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld", static_cast<long long>(y), m, d,
                static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                static_cast<long long>(secs % 60));
  std::string out = buf;
  if (t.nanos != 0) {
    // Nine digits, then the trailing zeros go: 500000000 becomes ".5". As nanos is not zero, the
    // trimming stops at a digit.
    std::snprintf(buf, sizeof buf, ".%09d", t.nanos);
    std::string frac = buf;
    while (frac.back() == '0') frac.pop_back();
    out += frac;
  }
  if (offset == 0) {
    out += 'Z';
  } else {
    const long a = offset < 0 ? -offset : offset;
    // The sign is written separately, so the divisions see a positive number: -12600 gives
    // "-03:30".
    std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", offset < 0 ? '-' : '+', a / 3600, a / 60 % 60);
    out += buf;
  }
  return out;
}

Result<WallTime> ParseRfc3339(std::string_view s) {
  const Error bad("parsing time \"" + std::string(s) + "\": not an RFC 3339 time");
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  // The size test must precede the indexing. 20 is the 19 characters up to the seconds plus at
  // least one for the zone.
  if (!ReadDigits(s, 0, 4, year) || s.size() < 20 || s[4] != '-' || !ReadDigits(s, 5, 2, month) || s[7] != '-' ||
      !ReadDigits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't') || !ReadDigits(s, 11, 2, hour) || s[13] != ':' ||
      !ReadDigits(s, 14, 2, minute) || s[16] != ':' || !ReadDigits(s, 17, 2, second)) {
    return bad;
  }
  // Second 60 allows for a leap second; it comes out as the first second of the next minute.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return bad;
  std::size_t pos = 19;
  std::int32_t nanos = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    int digits = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      // Digits past the ninth are read but dropped.
      if (digits < 9) {
        nanos = nanos * 10 + (s[pos] - '0');
        ++digits;
      }
      ++pos;
    }
    if (digits == 0) return bad;
    // Scales to nanoseconds: ".25" is 25 with two digits, and seven more factors of ten make
    // 250000000.
    for (int i = digits; i < 9; ++i) nanos *= 10;
  }
  long offset = 0;
  if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    int oh = 0;
    int om = 0;
    if (!ReadDigits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' || !ReadDigits(s, pos + 4, 2, om)) {
      return bad;
    }
    offset = (oh * 3600L + om * 60L) * (s[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return bad;
  }
  if (pos != s.size()) return bad;
  WallTime w;
  // The offset is subtracted to reach UTC: 1970-01-01T02:00:00+02:00 is 7200 - 7200, so 0.
  w.unix_seconds = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
                   minute * 60 + second - offset;
  w.nanos = nanos;
  return w;
}

const Clock& RealClock() {
  // Built on the first call, once even with several threads, and the same object is returned each
  // time.
  static const SystemClock clock;
  return clock;
}

}  // namespace melko
