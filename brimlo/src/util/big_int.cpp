// BigInt: an integer of any size, kept as its canonical decimal text.
#include <string>
#include <string_view>

#include "brimlo/util/errors.h"
#include "brimlo/util/value.h"

namespace brimlo {

BigInt BigInt::parse(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // At most one sign has been removed, so "--5" fails here, as do a lone "-" and an empty text.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    throw TypeFailure("Not a decimal integer: \"" + std::string(text) + "\".");
  }
  const auto firstSignificant = digits.find_first_not_of('0');
  BigInt result;
  // Zero returns the default value, which also drops its sign, so "-000" and "0" give the same
  // result.
  if (firstSignificant == std::string_view::npos) return result;  // "0", "-000", ...
  // Leading zeros and a plus sign are dropped: "-007" becomes "-7" and "+5" becomes "5".
  result.text_ = (negative ? "-" : "") + std::string(digits.substr(firstSignificant));
  return result;
}

}  // namespace brimlo
