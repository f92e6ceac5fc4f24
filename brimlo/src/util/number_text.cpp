// The text form of a double: the shortest digits that read back as the same
// number, in plain notation between 1e-7 and 1e21 and in exponent notation
// outside.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "brimlo/util/value.h"

namespace brimlo {

std::string doubleToString(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  if (d == 0.0) return std::signbit(d) ? "-0.0" : "0.0";
  const std::string sign = d < 0 ? "-" : "";

  // Shortest digits that read back as the same double, as d.ddddde[+-]x.
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(d), std::chars_format::scientific);
  const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
  const auto ePos = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, ePos)) {
    if (c != '.') digits += c;
  }
  const int exponent = std::atoi(std::string(scientific.substr(ePos + 1)).c_str());

  // With value = 0.digits * 10^point: plain notation for 1e-7 < |d| < 1e21,
  // exponent notation outside that range.
  const int k = static_cast<int>(digits.size());
  const int point = exponent + 1;
  std::string out;
  if (k <= point && point <= 21) {
    out = digits + std::string(point - k, '0') + ".0";
  } else if (0 < point && point <= 21) {
    out = digits.substr(0, point) + "." + digits.substr(point);
  } else if (-6 < point && point <= 0) {
    out = "0." + std::string(-point, '0') + digits;
  } else {
    const int shown = point - 1;
    out = digits.substr(0, 1);
    if (k > 1) out += "." + digits.substr(1);
    out += std::string("e") + (shown < 0 ? "-" : "+") + std::to_string(shown < 0 ? -shown : shown);
  }
  return sign + out;
}

}  // namespace brimlo
