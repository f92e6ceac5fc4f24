#pragma once

#include <QString>

namespace quilvo {

/// The amount as the user sees it: "$" followed by the amount with exactly
/// two decimals, a point as decimal separator and no grouping ("$1234.50",
/// "$-3.00"). Not-a-number shows "$NaN", infinities "$Infinity" and
/// "$-Infinity". Independent of the process locale. An exact half cent
/// rounds away from zero (0.125 shows $0.13).
QString moneyText(double amount);

}  // namespace quilvo
