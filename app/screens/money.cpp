#include "money.h"

#include <charconv>
#include <cmath>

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

}  // namespace

void appendTwoDecimals(std::string& out, double amount) {
  if (std::isnan(amount)) {
    out += "NaN";
    return;
  }
  if (std::isinf(amount)) {
    out += amount > 0 ? "Infinity" : "-Infinity";
    return;
  }
  // From 1e21 on, the fixed form gives way to the shortest exponent form.
  if (std::abs(amount) >= 1e21) {
    out += brimlo::doubleToString(amount);
    return;
  }
  if (std::abs(amount) < kIntegerPathLimit) {
    // The common case, several times faster than to_chars' fixed form.
    const std::uint64_t cents = roundedCents(std::abs(amount));
    char digits[24];
    char* p = digits + sizeof digits;
    std::uint64_t rest = cents;
    for (int i = 0; i < 2; ++i, rest /= 10) *--p = char('0' + rest % 10);
    *--p = '.';
    do {
      *--p = char('0' + rest % 10);
      rest /= 10;
    } while (rest != 0);
    if (std::signbit(amount)) *--p = '-';
    out.append(p, digits + sizeof digits);
    return;
  }
  char buffer[64];
  if (!isExactHalfCent(amount)) {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::fixed, 2);
    out.append(buffer, result.ptr);
    return;
  }
  // An exact half cent has exactly three decimals, the last a 5: drop it and
  // add one cent to the magnitude (to_chars would round to even).
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::fixed, 3);
  std::string text(buffer, result.ptr - 1);
  std::size_t i = text.size();
  while (i > 0) {
    char& digit = text[--i];
    if (digit == '.') continue;
    if (digit == '-') break;
    if (digit != '9') {
      ++digit;
      out += text;
      return;
    }
    digit = '0';
  }
  text.insert(text[0] == '-' ? 1 : 0, 1, '1');
  out += text;
}

QString moneyText(double amount) {
  std::string text = "$";
  appendTwoDecimals(text, amount);
  return QString::fromStdString(text);
}

}  // namespace quilvo
