// DateTime: an instant in microseconds since the epoch, shown in local time
// or UTC.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

#include "brimlo/util/errors.h"
#include "brimlo/util/value.h"

namespace brimlo {

namespace {

constexpr std::int64_t kMicrosPerMilli = 1000;
constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMaxMillisecondsSinceEpoch = 8'640'000'000'000'000;

// Rounds toward negative infinity, where the built-in division rounds toward zero: -1 / 1000 is 0,
// but floorDiv(-1, 1000) is -1. Times before 1970 depend on this.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// For a positive b the result lies in 0 to b - 1: floorMod(-1, 7) is 6.
std::int64_t floorMod(std::int64_t a, std::int64_t b) { return a - floorDiv(a, b) * b; }

// Proleptic Gregorian calendar date of a day count since 1970-01-01, for the
// whole range a DateTime can hold (far beyond std::chrono::year).
void civilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day) {
  // Moves day 0 to March 1 of year 0. Years then start in March, so a leap day falls at the very
  // end of a year and does not shift the months before it.
  days += 719468;
  // The calendar repeats every 400 years, which are 146097 days. Day 0 becomes 719468, giving era
  // 4 and day 135080 of that era.
  const std::int64_t era = floorDiv(days, 146097);
  const std::int64_t dayOfEra = days - era * 146097;
  // The divisions correct for leap days before dividing by 365. Day 135080 gives year 369 of the
  // era, and then day 306 of the year.
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months count from March as 0. Day 306 gives shifted month 10, which is January, and day 1;
  // January and February belong to the next calendar year, so 369 + 1600 + 1 is 1970.
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

DateTime::Fields utcFields(std::int64_t seconds, std::int64_t subSecondMicros) {
  // Second -1 falls on day -1 with 86399 seconds left, which reads 23:59:59 on 1969-12-31.
  const std::int64_t days = floorDiv(seconds, 86400);
  const std::int64_t secondOfDay = seconds - days * 86400;
  std::int64_t year;
  DateTime::Fields f{};
  civilFromDays(days, year, f.month, f.day);
  f.year = static_cast<int>(year);
  f.hour = static_cast<int>(secondOfDay / 3600);
  f.minute = static_cast<int>(secondOfDay / 60 % 60);
  f.second = static_cast<int>(secondOfDay % 60);
  f.millisecond = static_cast<int>(subSecondMicros / 1000);
  f.microsecond = static_cast<int>(subSecondMicros % 1000);
  // 1970-01-01 was a Thursday (4 with Monday = 1).
  f.weekday = static_cast<int>(floorMod(days + 3, 7)) + 1;
  return f;
}

// Where the platform cannot convert a time (Windows refuses times before
// 1970), fields() falls back to UTC rather than failing.
bool localTime(std::time_t t, std::tm& out) {
#ifdef _WIN32
  // The two functions take their arguments in opposite order and report success differently, 0
  // here and a non-null pointer below.
  return localtime_s(&out, &t) == 0;
#else
  return localtime_r(&t, &out) != nullptr;
#endif
}

// The width covers the digits only, with the sign in front: padded(-5, 4) is "-0005".
std::string padded(std::int64_t n, int width) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
  return (n < 0 ? "-" : "") + digits;
}

}  // namespace

DateTime DateTime::fromMillisecondsSinceEpoch(std::int64_t ms, bool isUtc) {
  // Checking before the multiplication keeps it from overflowing: the limit times 1000 is 8.64e18,
  // below the 64-bit maximum of about 9.22e18.
  if (ms > kMaxMillisecondsSinceEpoch || ms < -kMaxMillisecondsSinceEpoch) {
    throw RangeError("Milliseconds since epoch out of range: " + std::to_string(ms) +
                     " (allowed: -8640000000000000 to 8640000000000000).");
  }
  return DateTime(ms * kMicrosPerMilli, isUtc);
}

DateTime DateTime::now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return DateTime(std::chrono::duration_cast<std::chrono::microseconds>(since).count(), false);
}

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;  // let the time zone decide whether summer time applies
  // mktime reads the fields as local time and carries values out of range, so January 32 becomes
  // February 1. It has no field for milliseconds, which are added afterwards.
  const std::time_t seconds = std::mktime(&tm);
  return DateTime(static_cast<std::int64_t>(seconds) * kMicrosPerSecond + std::int64_t{millisecond} * kMicrosPerMilli,
                  false);
}

std::int64_t DateTime::millisecondsSinceEpoch() const noexcept { return floorDiv(micros_, kMicrosPerMilli); }

DateTime::Fields DateTime::fields() const {
  const std::int64_t seconds = floorDiv(micros_, kMicrosPerSecond);
  // The floor above keeps this within 0 to 999999 even before 1970: -1 microsecond is second -1
  // plus 999999.
  const std::int64_t subSecond = micros_ - seconds * kMicrosPerSecond;
  std::tm tm{};
  if (utc_ || !localTime(static_cast<std::time_t>(seconds), tm)) return utcFields(seconds, subSecond);
  Fields f{};
  f.year = tm.tm_year + 1900;
  f.month = tm.tm_mon + 1;
  f.day = tm.tm_mday;
  f.hour = tm.tm_hour;
  f.minute = tm.tm_min;
  f.second = tm.tm_sec;
  f.millisecond = static_cast<int>(subSecond / 1000);
  f.microsecond = static_cast<int>(subSecond % 1000);
  // tm_wday counts Sunday as 0, while Fields counts Monday as 1 to Sunday as 7.
  f.weekday = tm.tm_wday == 0 ? 7 : tm.tm_wday;
  return f;
}

std::string DateTime::toString() const {
  const Fields f = fields();
  // Years of five or more digits are padded to six and always signed: 12345 prints as "+012345"
  // and -12345 as "-012345".
  const int yearWidth = (f.year >= 10000 || f.year <= -10000) ? 6 : 4;
  std::string year = padded(f.year, yearWidth);
  if (yearWidth == 6 && f.year > 0) year.insert(0, "+");
  std::string out = year + "-" + padded(f.month, 2) + "-" + padded(f.day, 2) + " " + padded(f.hour, 2) + ":" +
                    padded(f.minute, 2) + ":" + padded(f.second, 2) + "." + padded(f.millisecond, 3);
  // Microseconds extend the fraction only when present: 5 ms prints ".005", and 5 ms with 7
  // microseconds prints ".005007".
  if (f.microsecond != 0) out += padded(f.microsecond, 3);
  if (utc_) out += "Z";
  return out;
}

}  // namespace brimlo
