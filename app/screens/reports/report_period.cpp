/*
 * Works out the days a report covers and the days it is compared with. In reportPeriod the month
 * and year cases set both spans and return, while the others set the current span and break to a
 * shared rule for the previous one. alignedDay maps a previous day forward by the stored choice,
 * so its cases must mirror that split.
 */
#include "report_period.h"

#include <algorithm>

namespace quilvo {

namespace {

// `count` days ending on `last`.
DaySpan daysEndingOn(QDate last, qint64 count) { return {last.addDays(1 - count), last}; }

// The same number of days just before `span`.
DaySpan daysBefore(const DaySpan& span) { return daysEndingOn(span.first.addDays(-1), span.dayCount()); }

}  // namespace

// Listed in the order of PeriodChoice, so a name's position equals its enum value.
QStringList periodChoiceNames() {
  return {QStringLiteral("Hoy"),          QStringLiteral("7 días"),   QStringLiteral("30 días"),
          QStringLiteral("Este mes"),     QStringLiteral("Este año"), QStringLiteral("Todo"),
          QStringLiteral("Personalizado")};
}

QDate ReportPeriod::alignedDay(QDate previousDay) const {
  switch (choice) {
    case PeriodChoice::ThisMonth:
      return previousDay.addMonths(1);
    case PeriodChoice::ThisYear:
      return previousDay.addYears(1);  // clamps 29 February to the 28th
    default:
      // The previous span has equal length and ends the day before. With 10-16 May as current, 3
      // May moves 7 days to 10 May.
      return previousDay.addDays(current.dayCount());
  }
}

ReportPeriod reportPeriod(PeriodChoice choice, QDate today, DaySpan custom, std::optional<DaySpan> ledgerDays) {
  ReportPeriod period;
  period.choice = choice;
  switch (choice) {
    case PeriodChoice::Today:
      period.current = daysEndingOn(today, 1);
      break;
    case PeriodChoice::Last7Days:
      // Both ends count, so 7 days start 6 days before today.
      period.current = daysEndingOn(today, 7);
      break;
    case PeriodChoice::Last30Days:
      period.current = daysEndingOn(today, 30);
      break;
    case PeriodChoice::ThisMonth: {
      period.current = {QDate(today.year(), today.month(), 1), today};
      const QDate monthBefore = period.current.first.addMonths(-1);
      // On 31 March of a leap year this takes min(31, 29), as 31 February would be an invalid
      // date.
      period.previous = {monthBefore, QDate(monthBefore.year(), monthBefore.month(),
                                            std::min(today.day(), monthBefore.daysInMonth()))};
      return period;
    }
    case PeriodChoice::ThisYear:
      period.current = {QDate(today.year(), 1, 1), today};
      period.previous = {QDate(today.year() - 1, 1, 1), today.addYears(-1)};
      return period;
    case PeriodChoice::All:
      // min and max keep today inside the span even when all sales lie before or after it.
      period.current = ledgerDays ? DaySpan{std::min(ledgerDays->first, today), std::max(ledgerDays->last, today)}
                                  : DaySpan{today, today};
      break;
    case PeriodChoice::Custom:
      // One invalid end is enough to fall back to today, as with the default-constructed span.
      if (!custom.first.isValid() || !custom.last.isValid())
        period.current = {today, today};
      else
        period.current = {std::min(custom.first, custom.last), std::max(custom.first, custom.last)};
      break;
  }
  period.previous = daysBefore(period.current);
  return period;
}

}  // namespace quilvo
