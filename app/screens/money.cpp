#include "money.h"

#include <charconv>
#include <cmath>

#include "util/value.h"

namespace quilvo {

namespace {

// Only amounts whose exact binary value ends in 1/8, 3/8, 5/8 or 7/8 lie
// exactly halfway between two cents. to_chars would round those to even;
// moving one ulp away from zero makes them round away from zero instead.
bool isExactHalfCent(double amount) {
  const double eighths = amount * 8;
  return std::abs(eighths) < 9007199254740992.0 && eighths == std::trunc(eighths) &&
         std::fmod(std::abs(eighths), 2) == 1;
}

}  // namespace

QString moneyText(double amount) {
  if (std::isnan(amount)) return QStringLiteral("$NaN");
  if (std::isinf(amount)) return amount > 0 ? QStringLiteral("$Infinity") : QStringLiteral("$-Infinity");
  // From 1e21 on, the fixed form gives way to the shortest exponent form.
  if (std::abs(amount) >= 1e21) return QStringLiteral("$") + QString::fromStdString(brimlo::doubleToString(amount));
  if (isExactHalfCent(amount)) amount = std::nextafter(amount, amount > 0 ? INFINITY : -INFINITY);
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::fixed, 2);
  return QStringLiteral("$") + QString::fromLatin1(buffer, int(result.ptr - buffer));
}

}  // namespace quilvo
