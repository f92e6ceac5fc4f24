/*
 * Turns the numbers of a Report into Spanish wording. Percentages run through one chain:
 * changePercent works out a change or leaves it empty, percentText rounds it, and changeText adds
 * the sign and the trend, so an empty result ends as a dash on the card. summaryFigures holds the
 * raw values and summaryCards formats them. The sentences for the chart, the grid and the products
 * share small helpers for days, spans and the busiest hour, so the same fact reads alike wherever
 * it appears. No state is kept between calls beyond a constant locale.
 */
#include "report_texts.h"

#include <QLocale>
#include <charconv>
#include <cmath>

#include "screens/money.h"

namespace quilvo {

namespace {

// Built on the first call and shared from then on. Naming the locale here keeps the texts Spanish
// whatever the default QLocale is.
const QLocale& spanish() {
  static const QLocale locale(QLocale::Spanish, QLocale::Spain);
  return locale;
}

// "mar": the short month without the full stop some of them carry.
QString shortMonth(int month) {
  QString name = spanish().monthName(month, QLocale::ShortFormat);
  if (name.endsWith(QLatin1Char('.'))) name.chop(1);
  return name;
}

QString shortDay(QDate day) { return QString::number(day.day()) + QLatin1Char(' ') + shortMonth(day.month()); }

// The quotes make "de" literal; unquoted, its "d" would be replaced by the day number.
QString longDay(QDate day) { return spanish().toString(day, QStringLiteral("d 'de' MMMM 'de' yyyy")); }

// "del 26 de febrero al 3 de marzo de 2024", "del 4 al 10 de marzo de 2024".
QString spanText(QDate first, QDate last) {
  QString from = QString::number(first.day());
  // The first day leaves out what it shares with the last. The year is compared here too, so 5
  // March 2023 to 4 March 2024 names the month on both sides: "del 5 de marzo de 2023 al 4 de
  // marzo de 2024".
  if (first.month() != last.month() || first.year() != last.year())
    from += QStringLiteral(" de ") + spanish().monthName(first.month());
  if (first.year() != last.year()) from += QStringLiteral(" de ") + QString::number(first.year());
  return QStringLiteral("del ") + from + QStringLiteral(" al ") + longDay(last);
}

struct Hour {
  int weekday = 0;  // 1 = Monday; 0 when none
  int hour = 0;
  double revenue = 0;
};

// Walks from Monday 0 h to Sunday 23 h. The strict comparison keeps the earliest of equal hours,
// and a NaN fails "revenue > 0", so it can't win. With no positive hour the result keeps weekday
// 0, which callers must test before using the rest.
Hour busiestHour(const Report& report) {
  Hour best;
  for (int weekday = 1; weekday <= 7; ++weekday)
    for (int hour = 0; hour < 24; ++hour) {
      const double revenue = report.hourRevenue[std::size_t(weekday - 1)][std::size_t(hour)];
      if (revenue > 0 && (best.weekday == 0 || revenue > best.revenue)) best = {weekday, hour, revenue};
    }
  return best;
}

QString periodText(const DaySpan& span) {
  return span.first == span.last ? QStringLiteral("el ") + longDay(span.first) : spanText(span.first, span.last);
}

}  // namespace

QString percentText(double percent) {
  // NaN and the infinities are handled first because to_chars would spell them its own way, as
  // "nan" and "inf".
  if (std::isnan(percent)) return QStringLiteral("NaN %");
  if (std::isinf(percent)) return percent > 0 ? QStringLiteral("Infinity %") : QStringLiteral("-Infinity %");
  // The largest double has 309 digits before the point; with a sign, the point and one decimal
  // that makes 312 characters, so the conversion can't run out of room.
  char digits[400];
  const auto end = std::to_chars(digits, digits + sizeof digits, percent, std::chars_format::fixed, 1).ptr;
  QString text = QString::fromLatin1(digits, int(end - digits));
  // A small negative value such as -0.04 rounds to "-0.0"; the sign is dropped so that it reads as
  // no change.
  if (text == QLatin1String("-0.0")) text = QStringLiteral("0.0");
  return text + QStringLiteral(" %");
}

std::optional<double> changePercent(double current, double previous, bool previousHasSales) {
  if (!previousHasSales || previous == 0) return std::nullopt;
  // Dividing by the magnitude keeps the sign meaning up or down: from -200 to -50 is 150 / 200 *
  // 100 = 75, a rise, where dividing by -200 would give -75.
  const double percent = (current - previous) / std::abs(previous) * 100;
  // Catches a NaN or infinite input as well as a quotient that overflows.
  if (!std::isfinite(percent)) return std::nullopt;
  return percent;
}

Change changeText(std::optional<double> percent) {
  if (!percent) return {kNoFigure};
  const QString text = percentText(*percent);
  // Zero is judged on the rounded text, not on the number: 0.04 gives "0.0 %" and so gets neither
  // a plus nor a trend.
  if (text == QLatin1String("0.0 %")) return {text};
  return *percent > 0 ? Change{QLatin1Char('+') + text, Trend::Up} : Change{text, Trend::Down};
}

Change changeBetween(double current, double previous, bool previousHasSales) {
  return changeText(changePercent(current, previous, previousHasSales));
}

// A loss gives a negative margin: a profit of -30 on a revenue of 120 is -25.
std::optional<double> marginPercent(const ReportTotals& totals) {
  if (totals.revenue == 0) return std::nullopt;
  return totals.profit / totals.revenue * 100;
}

std::vector<SummaryFigure> summaryFigures(const Report& report) {
  using Kind = SummaryFigure::Kind;
  const ReportTotals& now = report.totals;
  const ReportTotals& before = report.previousTotals;
  // One test serves all six figures: without sales in the previous period none of them shows a
  // change.
  const bool hadSales = before.sales > 0;
  const auto ticket = [](const ReportTotals& t) {
    return t.sales > 0 ? std::optional<double>(t.revenue / double(t.sales)) : std::nullopt;
  };
  const auto amount = [&](QString name, Kind kind, std::optional<double> current, std::optional<double> previous) {
    SummaryFigure figure;
    figure.name = std::move(name);
    figure.kind = kind;
    figure.current = current;
    figure.previous = previous;
    // Both sides must have a value before they are dereferenced; otherwise the change stays empty
    // and the card shows a dash.
    if (current && previous) figure.change = changePercent(*current, *previous, hadSales);
    return figure;
  };
  const auto count = [&](QString name, std::int64_t current, std::int64_t previous) {
    SummaryFigure figure;
    figure.name = std::move(name);
    figure.kind = Kind::Count;
    // Counts go in their own integer fields and leave `current` empty, so readers must look at the
    // kind first. Only the percentage goes through double: 12 sales after 8 give 50.
    figure.currentCount = current;
    figure.previousCount = previous;
    figure.change = changePercent(double(current), double(previous), hadSales);
    return figure;
  };
  return {amount(QStringLiteral("Ingresos"), Kind::Money, now.revenue, before.revenue),
          amount(QStringLiteral("Ganancias"), Kind::Money, now.profit, before.profit),
          amount(QStringLiteral("Margen"), Kind::Percent, marginPercent(now), marginPercent(before)),
          count(QStringLiteral("Ventas"), now.sales, before.sales),
          amount(QStringLiteral("Ticket medio"), Kind::Money, ticket(now), ticket(before)),
          count(QStringLiteral("Unidades"), now.units, before.units)};
}

std::vector<Card> summaryCards(const Report& report) {
  std::vector<Card> cards;
  for (const SummaryFigure& figure : summaryFigures(report)) {
    Card card;
    card.name = figure.name;
    // Count has to be tested before the empty check, since a count never fills `current` and would
    // show as a dash.
    if (figure.kind == SummaryFigure::Kind::Count)
      card.value = QString::number(figure.currentCount);
    else if (!figure.current)
      card.value = kNoFigure;
    else
      card.value =
          figure.kind == SummaryFigure::Kind::Money ? moneyText(*figure.current) : percentText(*figure.current);
    card.change = changeText(figure.change);
    cards.push_back(std::move(card));
  }
  return cards;
}

// QLocale numbers the days from 1 = Monday to 7 = Sunday, as the report does, so the weekday goes
// in unchanged.
QString weekdayInitial(int weekday) { return spanish().standaloneDayName(weekday, QLocale::NarrowFormat).toUpper(); }

QString weekdayName(int weekday) { return spanish().dayName(weekday).toLower(); }

QString bucketUnitName(BucketSize size) {
  // There is no default, so a compiler that warns about unhandled enumerators points here when a
  // size is added. The return below covers a value outside the enum.
  switch (size) {
    case BucketSize::Day:
      return QStringLiteral("día");
    case BucketSize::Week:
      return QStringLiteral("semana");
    case BucketSize::Month:
      return QStringLiteral("mes");
  }
  return {};
}

QString bucketLabel(const ChartBucket& bucket, BucketSize size) {
  // Day and week labels carry no year; bucketTitle gives it in full.
  if (size != BucketSize::Month) return shortDay(bucket.first);
  return shortMonth(bucket.first.month()) + QLatin1Char(' ') + QString::number(bucket.first.year());
}

QString bucketTitle(const ChartBucket& bucket, BucketSize size) {
  // A week or month cut down to one day is titled as that day, which avoids a span such as "del 4
  // al 4".
  if (size == BucketSize::Day || bucket.first == bucket.last)
    return spanish().toString(bucket.first, QStringLiteral("dddd, d 'de' MMMM 'de' yyyy"));
  if (size == BucketSize::Week) return QStringLiteral("Semana ") + spanText(bucket.first, bucket.last);
  // Relies on both ends lying in the same month. In February 2024, days 1 to 29 are the whole
  // month, while 1 to 28 are written as a span.
  const bool wholeMonth = bucket.first.day() == 1 && bucket.last.day() == bucket.last.daysInMonth();
  if (!wholeMonth) return spanText(bucket.first, bucket.last);
  return spanish().standaloneMonthName(bucket.first.month()) + QStringLiteral(" de ") +
         QString::number(bucket.first.year());
}

QString busiestHourText(const Report& report) {
  const Hour best = busiestHour(report);
  if (best.weekday == 0) return {};
  return QStringLiteral("La hora de más ventas: %1 de %2 a %3 h")
      .arg(weekdayName(best.weekday))
      .arg(best.hour)
      .arg(best.hour + 1);
}

QString chartDescription(const Report& report) {
  QString text = QStringLiteral("Ingresos y ganancias por %1 %2: ingresos %3, ganancias %4")
                     .arg(bucketUnitName(report.bucketSize), periodText(report.period.current),
                          moneyText(report.totals.revenue), moneyText(report.totals.profit));
  const ChartBucket* best = nullptr;
  for (const ChartBucket& bucket : report.buckets)
    if (bucket.revenue > 0 && (!best || bucket.revenue > best->revenue)) best = &bucket;
  // With a single bucket the best one would only repeat the total. Among equal buckets the first
  // is named.
  if (best && report.buckets.size() > 1)
    text +=
        QStringLiteral("; el %1 de más ingresos, %2, con %3")
            .arg(bucketUnitName(report.bucketSize), bucketTitle(*best, report.bucketSize), moneyText(best->revenue));
  return text + QLatin1Char('.');
}

QString topProductsDescription(const Report& report, ProductOrder order) {
  const auto& top = report.top(order);
  // The enum value is used as an index, so productOrderNames must list its names in ProductOrder
  // order.
  const QString by = productOrderNames()[int(order)].toLower();
  // Must come before top.front(), which is undefined on an empty list.
  if (top.empty()) return QStringLiteral("Productos más vendidos por %1: ninguno.").arg(by);
  // All five texts go into one arg call, which replaces the markers in a single pass. With chained
  // calls a product name containing "%5" would have that part replaced too.
  return QStringLiteral("Productos más vendidos por %1: %2 %3; el primero, %4, con %5.")
      .arg(by, QString::number(top.size()), top.size() == 1 ? QStringLiteral("producto") : QStringLiteral("productos"),
           QString::fromStdString(top.front().name), productFigureText(top.front(), order));
}

QString hourGridDescription(const Report& report) {
  // The same search as in busiestHourText, so the spoken and the visible text name the same hour.
  const Hour best = busiestHour(report);
  QString text = QStringLiteral("Ingresos por día de la semana y hora");
  if (best.weekday == 0) return text + QStringLiteral(": ninguna hora con ingresos.");
  return text + QStringLiteral(": la hora de más ventas es el %1 de %2 a %3 h, con %4.")
                    .arg(weekdayName(best.weekday))
                    .arg(best.hour)
                    .arg(best.hour + 1)
                    .arg(moneyText(best.revenue));
}

QStringList productOrderNames() {
  return {QStringLiteral("Ingresos"), QStringLiteral("Ganancias"), QStringLiteral("Unidades")};
}

QString productFigureText(const ProductRank& product, ProductOrder order) {
  switch (order) {
    case ProductOrder::Revenue:
      return moneyText(product.revenue);
    case ProductOrder::Profit:
      return moneyText(product.profit);
    case ProductOrder::Units:
      // Only exactly 1 is singular; zero reads "0 unidades".
      return product.units == 1 ? QStringLiteral("1 unidad")
                                : QString::number(product.units) + QStringLiteral(" unidades");
  }
  return {};
}

}  // namespace quilvo
