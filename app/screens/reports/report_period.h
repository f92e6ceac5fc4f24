#pragma once

#include <QDate>
#include <QStringList>
#include <optional>

namespace quilvo {

/// Whole local calendar days, `first` to `last`, both included. A day of 23
/// or 25 hours at a daylight-saving change is one day like any other.
struct DaySpan {
  QDate first;
  QDate last;

  qint64 dayCount() const { return first.daysTo(last) + 1; }
  bool contains(QDate day) const { return day >= first && day <= last; }
  friend bool operator==(const DaySpan&, const DaySpan&) = default;
};

/// The chips of the reports screen, in the order they are shown.
enum class PeriodChoice { Today, Last7Days, Last30Days, ThisMonth, ThisYear, All, Custom };

/// "Hoy", "7 días", "30 días", "Este mes", "Este año", "Todo", "Personalizado".
QStringList periodChoiceNames();

/// The days a report covers and the days it is compared with.
///
/// - "Hoy", "7 días", "30 días": the last 1, 7 or 30 days up to today; the
///   previous period is as many days just before.
/// - "Este mes", "Este año": the first day of the month or year up to today;
///   the previous period is the same span of the month or year before (1-3
///   January against 1-3 December), ending at that month's last day when it
///   lacks today's day of the month (31 March against 1-28/29 February,
///   29 February against 1 January-28 February of a common year).
/// - "Todo": from the first day with sales to today (or to the last day with
///   sales, when a sale is dated later); today alone when there are no sales.
///   The previous period is as many days just before the first sale, so it
///   holds no sales and every change reads "—".
/// - "Personalizado": the days picked (swapped when given last first); the
///   previous period is as many days just before.
///
/// Periods are whole days: the last day of a previous period counts whole,
/// not only up to the current time of day.
struct ReportPeriod {
  PeriodChoice choice = PeriodChoice::Last30Days;
  DaySpan current;
  DaySpan previous;

  /// The day of `current` that `previousDay` (a day of `previous`) is drawn
  /// against: as many days later for the shifted periods, the same day of the
  /// next month or year for "Este mes" and "Este año" (29 February of a leap
  /// year lands on 28 February).
  QDate alignedDay(QDate previousDay) const;
};

/// The period of `choice` on local day `today`. `custom` is read for
/// Custom only (an invalid span gives today), `ledgerDays` (the first and last
/// days with sales, if any) for All only.
ReportPeriod reportPeriod(PeriodChoice choice, QDate today, DaySpan custom = {},
                          std::optional<DaySpan> ledgerDays = std::nullopt);

}  // namespace quilvo
