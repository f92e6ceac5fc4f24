#pragma once

// The texts of the reports screen, worked out from a Report: pure functions,
// independent of the process locale (Spanish always, a point as decimal
// separator as in the money text).

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "screens/reports/report.h"

namespace quilvo {

/// A percentage with one decimal, a point, a minus sign when negative and a
/// space before the sign: "23.5 %", "-4.0 %"; rounded to the nearest tenth
/// from the exact binary value. NaN gives "NaN %", infinities
/// "Infinity %" and "-Infinity %", as the money text writes them.
QString percentText(double percent);

/// "—": a change that cannot be given, a margin of no revenue.
inline const QString kNoFigure = QStringLiteral("—");

/// Whether a figure went up or down against the previous period, for the
/// card's colour: green up, red down, none when it stayed or cannot be told.
enum class Trend { None = 0, Up = 1, Down = -1 };

/// A card's change against the previous period.
struct Change {
  QString text;
  Trend trend = Trend::None;
};

/// The change of `current` against `previous` as a percentage of the
/// magnitude of `previous` (so a loss that shrinks reads as a rise). Nothing
/// when the previous period has no sales, when `previous` is 0, or when the
/// change is not a finite number (a NaN or an infinite amount on either side).
std::optional<double> changePercent(double current, double previous, bool previousHasSales);

/// A change as the card shows it: percentText with a "+" on rises
/// ("+12.3 %", "-4.0 %"), "0.0 %" with no trend when it rounds to nothing,
/// "—" with no trend when there is none.
Change changeText(std::optional<double> percent);
/// changeText(changePercent(...)).
Change changeBetween(double current, double previous, bool previousHasSales);

/// Profit as a percentage of revenue; nothing when revenue is 0.
std::optional<double> marginPercent(const ReportTotals& totals);

/// One figure of the summary, in the period and the one before: "Ingresos",
/// "Ganancias" (money), "Margen" (percent), "Ventas" (count), "Ticket medio"
/// (money: revenue / count) and "Unidades" (count), in this order. A figure
/// that has no value (the margin of no revenue, the average of no sales) is
/// empty. The change is changePercent of the figure itself, the margin's
/// too: a margin of 20 % after 25 % changes by -20 %.
struct SummaryFigure {
  enum class Kind { Money, Percent, Count };
  QString name;
  Kind kind = Kind::Money;
  std::optional<double> current;  // Money and Percent
  std::optional<double> previous;
  std::int64_t currentCount = 0;  // Count
  std::int64_t previousCount = 0;
  std::optional<double> change;
};
std::vector<SummaryFigure> summaryFigures(const Report& report);

/// A summary figure as its card shows it: the value in money text, as
/// percentText or as a whole number, "—" when it has none, and the change.
struct Card {
  QString name;
  QString value;
  Change change;
};
std::vector<Card> summaryCards(const Report& report);

/// "L", "M", "X", "J", "V", "S", "D" by weekday (1 = Monday).
QString weekdayInitial(int weekday);
/// "lunes" to "domingo" by weekday (1 = Monday).
QString weekdayName(int weekday);

/// "día", "semana" or "mes".
QString bucketUnitName(BucketSize size);
/// Under the bar: "5 mar" (a day, a week by its first day), "mar 2024" (a month).
QString bucketLabel(const ChartBucket& bucket, BucketSize size);
/// On hover and for screen readers: "martes, 5 de marzo de 2024", "Semana
/// del 26 de febrero al 3 de marzo de 2024", "marzo de 2024" (a month cut at
/// the period's ends: "del 1 al 15 de marzo de 2024").
QString bucketTitle(const ChartBucket& bucket, BucketSize size);

/// The busiest hour of the grid by revenue (the first of equals, Monday and
/// midnight first): "La hora de más ventas: viernes de 18 a 19 h"; the last
/// hour of the day reads "de 23 a 24 h". "" when no hour has a revenue above
/// 0.
QString busiestHourText(const Report& report);

/// Who reads the charts without seeing them, one sentence each with the key
/// figures.
QString chartDescription(const Report& report);
QString topProductsDescription(const Report& report, ProductOrder order);
QString hourGridDescription(const Report& report);

/// "Ingresos", "Ganancias", "Unidades": the switch of the top-10 block.
QStringList productOrderNames();
/// A product's figure of `order` as shown on its bar: money, or units.
QString productFigureText(const ProductRank& product, ProductOrder order);

}  // namespace quilvo
