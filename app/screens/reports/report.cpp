/*
 * Condenses per-day sales figures into a report: totals for two periods, chart buckets, product
 * rankings and revenue by weekday and hour. buildReport lays out the buckets of the current period
 * first, because the walks over the days then look up a bucket for each date. Days of the previous
 * period are shifted onto the current one before that lookup. Products are summed in a separate
 * walk, and the resulting vector is ranked three times. Days without sales are not visited, so a
 * bucket made up of such days stays at zero.
 */
#include "report.h"

#include <algorithm>
#include <cmath>

namespace quilvo {

namespace {

QDate dayOf(std::int32_t julianDay) { return QDate::fromJulianDay(julianDay); }

// Calls `visit(day, figures)` for the days of `span` that have sales, in order.
template <class Visit>
void forEachDay(const SalesByDay& byDay, const DaySpan& span, Visit&& visit) {
  const auto& days = byDay.days();
  // The first key after the last day, so the last day itself is still visited.
  const auto end = days.upper_bound(std::int32_t(span.last.toJulianDay()));
  for (auto at = days.lower_bound(std::int32_t(span.first.toJulianDay())); at != end; ++at)
    visit(dayOf(at->first), at->second);
}

void add(ReportTotals& totals, const SalesByDay::Day& day) {
  totals.revenue += day.revenue;
  totals.profit += day.profit;
  totals.sales += day.sales;
  // Added as unsigned because signed overflow is undefined; a sum that is too large wraps around
  // instead.
  totals.units = std::int64_t(std::uint64_t(totals.units) + std::uint64_t(day.units));
}

std::vector<ChartBucket> bucketsOf(const DaySpan& span, BucketSize size) {
  std::vector<ChartBucket> buckets;
  for (QDate first = span.first; first <= span.last;) {
    QDate last = first;
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday. A span starting on a Wednesday adds 4
    // days, so its first bucket has five days and later ones start on Mondays.
    if (size == BucketSize::Week) last = first.addDays(7 - first.dayOfWeek());
    if (size == BucketSize::Month) last = QDate(first.year(), first.month(), first.daysInMonth());
    last = std::min(last, span.last);
    buckets.push_back({first, last});
    // Starting right after the previous bucket leaves no gap or overlap, which bucketOf relies on
    // when it looks at start days alone.
    first = last.addDays(1);
  }
  return buckets;
}

// The bucket holding `day`, which lies within the buckets.
ChartBucket& bucketOf(std::vector<ChartBucket>& buckets, QDate day) {
  // Finds the first bucket starting after the day; the one before it holds the day. A day before
  // the first bucket would step in front of begin(), so callers must check the range.
  const auto after = std::upper_bound(buckets.begin(), buckets.end(), day,
                                      [](QDate d, const ChartBucket& bucket) { return d < bucket.first; });
  return *(after - 1);
}

// Greatest first, NaN after every number, ties by name.
template <class Figure>
void rank(std::vector<ProductRank>& products, Figure figure) {
  const auto before = [&](const ProductRank& a, const ProductRank& b) {
    const double x = figure(a), y = figure(b);
    // NaN compares false with everything, which would break the strict ordering partial_sort
    // requires. One NaN goes last, and two fall through to the names.
    if (std::isnan(x) || std::isnan(y)) {
      if (std::isnan(x) != std::isnan(y)) return std::isnan(y);
    } else if (x != y) {
      return x > y;
    }
    return a.name < b.name;
  };
  // Only the first kTopCount places are sorted. The rest stay in the vector in unspecified order,
  // so it can be ranked again by another figure.
  const auto top = std::min(products.size(), Report::kTopCount);
  std::partial_sort(products.begin(), products.begin() + std::ptrdiff_t(top), products.end(), before);
}

std::vector<ProductRank> productsOf(const SalesByDay& byDay, const DaySpan& span) {
  // Dense sums by product id: a period's days name the same few products
  // again and again.
  struct Sum {
    double revenue = 0;
    double profit = 0;
    std::int64_t units = 0;
    bool sold = false;
  };
  std::vector<Sum> sums(byDay.products().size());
  std::vector<ProductNames::Id> sold;
  forEachDay(byDay, span, [&](QDate, const SalesByDay::Day& day) {
    for (const auto& product : day.products) {
      Sum& sum = sums[product.product];
      // Each id is noted once, on its first line. The flag decides this rather than the sums,
      // which may be zero for a product that was sold.
      if (!sum.sold) sold.push_back(product.product);
      sum.sold = true;
      sum.revenue += product.revenue;
      sum.profit += product.profit;
      sum.units = std::int64_t(std::uint64_t(sum.units) + std::uint64_t(product.units));
    }
  });
  std::vector<ProductRank> products;
  products.reserve(sold.size());
  for (ProductNames::Id id : sold)
    products.push_back({byDay.products().name(id), sums[id].revenue, sums[id].profit, sums[id].units});
  return products;
}

}  // namespace

BucketSize bucketSizeFor(qint64 dayCount) {
  if (dayCount <= 62) return BucketSize::Day;
  if (dayCount <= 731) return BucketSize::Week;
  return BucketSize::Month;
}

std::optional<DaySpan> ledgerDays(const SalesByDay& byDay) {
  // begin() and rbegin() may not be dereferenced on an empty map.
  if (byDay.days().empty()) return std::nullopt;
  return DaySpan{dayOf(byDay.days().begin()->first), dayOf(byDay.days().rbegin()->first)};
}

Report buildReport(const SalesByDay& byDay, const ReportPeriod& period) {
  Report report;
  report.period = period;
  report.bucketSize = bucketSizeFor(period.current.dayCount());
  report.buckets = bucketsOf(period.current, report.bucketSize);
  forEachDay(byDay, period.current, [&](QDate date, const SalesByDay::Day& day) {
    add(report.totals, day);
    ChartBucket& bucket = bucketOf(report.buckets, date);
    bucket.revenue += day.revenue;
    bucket.profit += day.profit;
    auto& hours = report.hourRevenue[std::size_t(date.dayOfWeek() - 1)];
    for (std::size_t hour = 0; hour < hours.size(); ++hour) hours[hour] += day.hourRevenue[hour];
  });
  forEachDay(byDay, period.previous, [&](QDate date, const SalesByDay::Day& day) {
    add(report.previousTotals, day);
    const QDate aligned = period.alignedDay(date);
    // A day that lands outside the current period still counts in previousTotals but adds to no
    // bucket, since bucketOf needs a day within the buckets.
    if (period.current.contains(aligned)) bucketOf(report.buckets, aligned).previousRevenue += day.revenue;
  });

  std::vector<ProductRank> products = productsOf(byDay, period.current);
  const auto keepTop = [&](ProductOrder order, auto figure) {
    // Reorders the shared vector; the lists already kept are copies and do not change.
    rank(products, figure);
    auto& top = report.topProducts[std::size_t(order)];
    top.assign(products.begin(), products.begin() + std::ptrdiff_t(std::min(products.size(), Report::kTopCount)));
  };
  keepTop(ProductOrder::Revenue, [](const ProductRank& p) { return p.revenue; });
  keepTop(ProductOrder::Profit, [](const ProductRank& p) { return p.profit; });
  keepTop(ProductOrder::Units, [](const ProductRank& p) { return double(p.units); });
  return report;
}

}  // namespace quilvo
