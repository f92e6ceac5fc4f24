#pragma once

#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screens/reports/report_period.h"
#include "screens/reports/sales_by_day.h"

namespace quilvo {

/// The sums of a period's sales (see SalesByDay::Day): days added in order.
struct ReportTotals {
  double revenue = 0;
  double profit = 0;
  std::int64_t sales = 0;
  std::int64_t units = 0;
};

/// How the chart groups a period's days: one bar pair per day for periods
/// of up to 62 days, per week (Monday to Sunday, the ISO week) up to 731 days
/// (two years, one of them leap), per calendar month beyond.
enum class BucketSize { Day, Week, Month };
BucketSize bucketSizeFor(qint64 dayCount);

/// One bar pair of the chart: the days of the period in one day, week or
/// month (the first and last are cut at the period's ends), and the previous
/// period's revenue on the days aligned with them (ReportPeriod::alignedDay).
struct ChartBucket {
  QDate first;
  QDate last;
  double revenue = 0;
  double profit = 0;
  double previousRevenue = 0;
};

/// A product of the period: its lines summed (see SalesByDay::ProductFigures).
struct ProductRank {
  std::string name;  // UTF-8, as written in the lines
  double revenue = 0;
  double profit = 0;
  std::int64_t units = 0;
};

enum class ProductOrder { Revenue, Profit, Units };

/// Everything the reports screen shows for one period.
struct Report {
  static constexpr std::size_t kTopCount = 10;

  ReportPeriod period;
  ReportTotals totals;
  ReportTotals previousTotals;
  BucketSize bucketSize = BucketSize::Day;
  std::vector<ChartBucket> buckets;
  /// By ProductOrder: the first kTopCount products, greatest first; NaN after
  /// every number; ties by name (byte order of the UTF-8 text).
  std::array<std::vector<ProductRank>, 3> topProducts;
  /// Revenue per weekday (Monday first) and local hour.
  std::array<std::array<double, 24>, 7> hourRevenue{};

  bool empty() const { return totals.sales == 0; }
  const std::vector<ProductRank>& top(ProductOrder order) const { return topProducts[std::size_t(order)]; }
};

/// The report of `period` over `byDay`: a walk over the days of the period and
/// of the previous one.
Report buildReport(const SalesByDay& byDay, const ReportPeriod& period);

/// The first and last days with sales, if any.
std::optional<DaySpan> ledgerDays(const SalesByDay& byDay);

}  // namespace quilvo
