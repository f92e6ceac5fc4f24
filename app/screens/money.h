#pragma once

#include <QString>
#include <cstddef>
#include <string>

namespace quilvo {

/// Appends `amount` with exactly two decimals, a point as decimal separator,
/// a leading minus sign when negative and no grouping ("1234.50", "-3.00"),
/// rounded from the exact binary value; an exact half cent rounds away from
/// zero (0.125 gives 0.13). Not-a-number gives "NaN", infinities "Infinity"
/// and "-Infinity", magnitudes of 1e21 and more the shortest exponent form
/// that reads back as the same number ("1e+21"). Independent of the process
/// locale; safe on any thread.
void appendTwoDecimals(std::string& out, double amount);

/// The most characters writeTwoDecimals puts down.
inline constexpr std::size_t kTwoDecimalsMaxChars = 32;

/// Puts appendTwoDecimals' text of `amount` at `out`, which has room for
/// kTwoDecimalsMaxChars characters, and returns the end of what it wrote:
/// for writers that keep their own buffer (the CSV export's rows).
char* writeTwoDecimals(char* out, double amount);

/// The amount as the user sees it: "$" followed by appendTwoDecimals' text
/// ("$1234.50", "$-3.00", "$NaN", "$Infinity").
QString moneyText(double amount);

}  // namespace quilvo
