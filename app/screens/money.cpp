#include "money.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "brimlo/util/value.h"

namespace quilvo {

namespace {

// Below this, amount * 100 and the candidate halves n + 0.5 are exact enough
// in a double for the integer path; above it to_chars does the work.
constexpr double kIntegerPathLimit = 1e13;

// Only amounts whose exact binary value ends in 1/8, 3/8, 5/8 or 7/8 lie
// exactly halfway between two cents.
bool isExactHalfCent(double amount) {
  const double eighths = amount * 8;
  return std::abs(eighths) < 9007199254740992.0 && eighths == std::trunc(eighths) &&
         std::fmod(std::abs(eighths), 2) == 1;
}

// The whole number of cents nearest to the exact value of `magnitude` (>= 0),
// halves away from zero. The product by 100 is off by at most one rounding;
// its exact error (Veltkamp's split, portable and cheaper than a software
// fused multiply-add) decides on which side of the half the exact value lies.
std::uint64_t roundedCents(double magnitude) {
  const double product = magnitude * 100;
  const double split = magnitude * 134217729.0;  // 2^27 + 1
  const double high = split - (split - magnitude);
  const double low = magnitude - high;
  const double error = (high * 100 - product) + low * 100;  // magnitude * 100 == product + error
  const double whole = std::floor(product);
  const double aboveHalf = (product - (whole + 0.5)) + error;
  return static_cast<std::uint64_t>(whole) + (aboveHalf >= 0 ? 1 : 0);
}

char* copyText(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// "00" to "99": two digits at a time halve the divisions.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[std::size_t(2 * i)] = char('0' + i / 10);
    pairs[std::size_t(2 * i + 1)] = char('0' + i % 10);
  }
  return pairs;
}();

char* writeDigitPair(char* out, unsigned pair) {
  std::memcpy(out, &kDigitPairs[2 * pair], 2);
  return out + 2;
}

// `cents` as whole units, a point and two decimals ("12.05"), after a minus
// sign when `negative`.
char* writeCents(char* out, std::uint64_t cents, bool negative) {
  if (negative) *out++ = '-';
  std::uint64_t whole = cents / 100;
  int digits = 1;
  for (std::uint64_t bound = 10; digits < 20 && whole >= bound; bound *= 10) ++digits;
  char* const point = out + digits;
  char* p = point;
  for (; whole >= 100; whole /= 100) p -= 2, writeDigitPair(p, unsigned(whole % 100));
  if (whole >= 10) {
    writeDigitPair(p - 2, unsigned(whole));
  } else {
    p[-1] = char('0' + whole);
  }
  *point = '.';
  return writeDigitPair(point + 1, unsigned(cents % 100));
}

// Amounts from kIntegerPathLimit to 1e21, by to_chars on the exact value.
char* writeLargeTwoDecimals(char* out, double amount) {
  char buffer[64];
  if (!isExactHalfCent(amount)) {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::fixed, 2);
    return copyText(out, std::string_view(buffer, std::size_t(result.ptr - buffer)));
  }
  // An exact half cent has exactly three decimals, the last a 5: drop it and
  // add one cent to the magnitude (to_chars would round to even).
  char* const end = std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::fixed, 3).ptr - 1;
  char* const first = buffer + (buffer[0] == '-' ? 1 : 0);
  bool carry = true;
  for (char* digit = end; carry && digit > first;) {
    --digit;
    if (*digit == '.') continue;
    carry = *digit == '9';
    *digit = carry ? '0' : char(*digit + 1);
  }
  if (first != buffer) *out++ = '-';
  if (carry) *out++ = '1';
  return copyText(out, std::string_view(first, std::size_t(end - first)));
}

}  // namespace

char* writeTwoDecimals(char* out, double amount) {
  if (std::isnan(amount)) return copyText(out, "NaN");
  if (std::isinf(amount)) return copyText(out, amount > 0 ? "Infinity" : "-Infinity");
  const double magnitude = std::abs(amount);
  // The common case, several times faster than to_chars' fixed form.
  if (magnitude < kIntegerPathLimit) return writeCents(out, roundedCents(magnitude), std::signbit(amount));
  // From 1e21 on, the fixed form gives way to the shortest exponent form.
  if (magnitude >= 1e21) return copyText(out, brimlo::doubleToString(amount));
  return writeLargeTwoDecimals(out, amount);
}

void appendTwoDecimals(std::string& out, double amount) {
  char text[kTwoDecimalsMaxChars];
  out.append(text, writeTwoDecimals(text, amount));
}

QString moneyText(double amount) {
  std::string text = "$";
  appendTwoDecimals(text, amount);
  return QString::fromStdString(text);
}

}  // namespace quilvo
