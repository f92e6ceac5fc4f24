// The reports: periods and their previous periods, the figures against a
// plain computation over random sales in six time zones, the texts, the CSV
// bytes, and the screen's state following the sales box.

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <limits>
#include <map>
#include <random>

#include "screens/money.h"
#include "screens/reports/report.h"
#include "screens/reports/report_csv.h"
#include "screens/reports/report_period.h"
#include "screens/reports/report_texts.h"
#include "screens/reports/reports_screen.h"
#include "screens/reports/sales_by_day.h"
#include "support/app_test_env.h"
#include "support/scoped_time_zone.h"
#include "support/screen_fixtures.h"

using brimlo::DateTime;
using quilvo::PeriodChoice;
using quilvo::ReportsScreenState;
using quilvo::testing::AppTestEnvironment;
using quilvo::testing::makeSale;
using quilvo::testing::ScopedTimeZone;

namespace {

// Prices a ledger may hold and that ordinary comparisons mishandle: NaN is not even equal to
// itself, and one such line spoils every sum it enters.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

QDate d(int y, int m, int day) { return QDate(y, m, day); }

// Gives the sales the shape of a box's contents, each keyed by its place in the vector, so
// SalesByDay can be built without opening a box.
quilvo::SaleIndex::Sales stored(const std::vector<std::shared_ptr<Sale>>& sales) {
  quilvo::SaleIndex::Sales out;
  for (std::size_t i = 0; i < sales.size(); ++i) out.push_back({brimlo::BoxKey(std::int64_t(i)), sales[i]});
  return out;
}

// --- the plain computation ----------------------------------------------------

// A sale's local day and hour as Qt's own date-time reads them.
QDateTime localOf(const Sale& sale) {
  // Qt::LocalTime follows the process's zone, which is the one ScopedTimeZone has set while a test
  // runs.
  return QDateTime::fromMSecsSinceEpoch(sale.date().millisecondsSinceEpoch(), Qt::LocalTime);
}

// The figures of one span. Hours are indexed by weekday from Monday = 0, then by hour; a product's
// tuple holds revenue, profit and units. The map keeps the products sorted by name, and the
// ranking in compareReport relies on that order for its ties.
struct Expected {
  double revenue = 0, profit = 0;
  std::int64_t sales = 0, units = 0;
  std::array<std::array<double, 24>, 7> hours{};
  std::map<std::string, std::tuple<double, double, std::int64_t>> products;
};

// Goes through the whole ledger for each span, with no index and no cache. It is slow but simple
// enough to check by reading, which is what makes it a fair judge of the report.
Expected expectedOver(const std::vector<std::shared_ptr<Sale>>& sales, const quilvo::DaySpan& span) {
  Expected e;
  for (const auto& sale : sales) {
    const QDateTime at = localOf(*sale);
    if (!span.contains(at.date())) continue;
    // Counted before the lines are looked at, so a sale without lines adds to the number of sales
    // and to nothing else.
    ++e.sales;
    double revenue = 0;
    for (const SaleItem& item : sale->items()) {
      const double line = item.price() * double(item.quantity());
      revenue += line;
      e.profit += (item.price() - item.cost()) * double(item.quantity());
      e.units += item.quantity();
      // The references point into the map's entry, which starts at zeros when a product first
      // appears. A product on two lines of one sale is therefore added up, not overwritten.
      auto& [r, p, u] = e.products[item.productName()];
      r += line;
      p += (item.price() - item.cost()) * double(item.quantity());
      u += item.quantity();
    }
    e.revenue += revenue;
    // A sale's whole revenue goes to the hour of the sale. Qt numbers weekdays 1 to 7 from Monday,
    // hence the − 1: a Sunday lands at index 6.
    e.hours[std::size_t(at.date().dayOfWeek() - 1)][std::size_t(at.time().hour())] += revenue;
  }
  return e;
}

// Sums taken in another order agree to rounding; NaN and infinities exactly.
bool same(double got, double want) {
  // The order of adding does not matter for these: a sum with a NaN, or with infinities of both
  // signs, is NaN in any order, and one with a single sign keeps it.
  if (std::isnan(want) || std::isinf(want)) return std::isnan(want) ? std::isnan(got) : got == want;
  // The tolerance grows with the expected value but never falls below 1e-9: for 5000 it is
  // 0.000005. A NaN where a number was expected fails, since comparing with NaN gives false.
  return std::abs(got - want) <= 1e-9 * std::max(1.0, std::abs(want));
}

// Prints 17 digits, enough to tell any two doubles apart. Like the other Qt Test checks, it
// returns only from the function it stands in, so a failure inside a helper does not stop the test
// that called it.
#define QCOMPARE_SUM(got, want) \
  QVERIFY2(same(got, want), qPrintable(QStringLiteral("%1 against %2").arg(got, 0, 'g', 17).arg(want, 0, 'g', 17)))

// Sales around the days where dates go wrong: both clock changes of the
// zone's 2024 (and Mexico City's last, 2022), a leap day, a year end; at
// random times, at local midnight exactly and just before it; a few with
// NaN or infinite prices, a few with no lines.
std::vector<std::shared_ptr<Sale>> randomLedger(std::mt19937_64& random) {
  static const std::vector<QDate> kDays = {d(2022, 4, 3),  d(2022, 10, 30), d(2024, 2, 29), d(2024, 3, 10),
                                           d(2024, 3, 31), d(2024, 4, 7),   d(2024, 9, 29), d(2024, 10, 27),
                                           d(2024, 11, 3), d(2024, 12, 31), d(2025, 1, 1)};
  static const char* const kNames[] = {"Pan", "Café con leche", "Té", "Agua, grande", "Zumo"};
  std::vector<std::shared_ptr<Sale>> sales;
  int id = 0;
  const auto add = [&](DateTime date) {
    std::vector<SaleItem> items;
    // Gives 0 to 4 lines. Names can repeat within a sale, which tests the adding up per product.
    const int lines = int(random() % 5);  // 0: an empty sale
    for (int l = 0; l < lines; ++l) {
      double price = double(random() % 5000) / 100;
      // One roll in 200 for each odd price. An infinite price also makes the cost infinite, so
      // that line has infinite revenue but a NaN profit: infinity minus infinity.
      const int odd = int(random() % 200);
      if (odd == 0) price = kNaN;
      if (odd == 1) price = kInf;
      if (odd == 2) price = -kInf;
      items.emplace_back(kNames[random() % std::size(kNames)], price, price * 0.5 - 1, 1 + std::int64_t(random() % 4));
    }
    sales.push_back(makeSale(std::move(items), date, "s" + std::to_string(id++)));
  };
  for (QDate day : kDays) {
    const QDate next = day.addDays(1);
    // The span opens 24 hours before the day's local midnight and is three times 24 hours long,
    // all in microseconds. The 40 random sales thus fall on the day itself and around its
    // neighbours, on both sides of any clock change.
    const std::int64_t from =
        DateTime::local(day.year(), day.month(), day.day()).microsecondsSinceEpoch() - std::int64_t(86'400'000'000);
    for (int i = 0; i < 40; ++i)
      add(DateTime::fromMillisecondsSinceEpoch((from + std::int64_t(random() % 259'200'000'000ull)) / 1000));
    // The edges, where an error of a single millisecond puts a sale on the wrong day: the day's
    // first instant, the next day's first instant and the millisecond before it. With the 40
    // above, each listed day brings 43 sales.
    add(DateTime::local(day.year(), day.month(), day.day()));
    add(DateTime::local(next.year(), next.month(), next.day()));
    add(DateTime::fromMillisecondsSinceEpoch(
        DateTime::local(next.year(), next.month(), next.day()).millisecondsSinceEpoch() - 1));
  }
  // The sales leave here in no order of date, so a report that needs them sorted would fail.
  std::shuffle(sales.begin(), sales.end(), random);
  return sales;
}

// Amounts are sums of doubles and get the tolerance; sales and units are whole numbers and must
// match exactly.
void compareTotals(const quilvo::ReportTotals& got, const Expected& want) {
  QCOMPARE_SUM(got.revenue, want.revenue);
  QCOMPARE_SUM(got.profit, want.profit);
  QCOMPARE(got.sales, want.sales);
  QCOMPARE(got.units, want.units);
}

// Checks a report against the ledger it was built from: totals of both periods, the grid of hours,
// the buckets and the ranking. The period is taken from the report itself; its dates have tests of
// their own.
void compareReport(const quilvo::Report& report, const std::vector<std::shared_ptr<Sale>>& sales) {
  const Expected now = expectedOver(sales, report.period.current);
  compareTotals(report.totals, now);
  compareTotals(report.previousTotals, expectedOver(sales, report.period.previous));
  for (std::size_t w = 0; w < 7; ++w)
    for (std::size_t h = 0; h < 24; ++h) QCOMPARE_SUM(report.hourRevenue[w][h], now.hours[w][h]);

  // The buckets split the period's days and its revenue between them.
  double bucketRevenue = 0;
  // The next day still uncovered. Each bucket must begin on it and move it past its own last day,
  // so a gap or an overlap fails at once; after the loop it must be the day after the period's
  // end.
  QDate next = report.period.current.first;
  for (const auto& bucket : report.buckets) {
    QCOMPARE(bucket.first, next);
    next = bucket.last.addDays(1);
    const Expected in = expectedOver(sales, {bucket.first, bucket.last});
    QCOMPARE_SUM(bucket.revenue, in.revenue);
    QCOMPARE_SUM(bucket.profit, in.profit);
    bucketRevenue += bucket.revenue;
  }
  QCOMPARE(next, report.period.current.last.addDays(1));
  QCOMPARE_SUM(bucketRevenue, now.revenue);

  // The top ten by revenue: greatest first, NaN last, ties by name.
  std::vector<std::pair<std::string, double>> ranked;
  for (const auto& [name, figures] : now.products) ranked.emplace_back(name, std::get<0>(figures));
  // The entries arrive in name order from the map and the sort is stable, so equal revenues stay
  // in name order. The NaN test comes first in the comparison because a bare > would give no
  // consistent order with NaN in the list.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    if (std::isnan(a.second) != std::isnan(b.second)) return std::isnan(b.second);
    return !std::isnan(a.second) && a.second > b.second;
  });
  const auto& top = report.top(quilvo::ProductOrder::Revenue);
  // The list stops at ten but may be shorter; the random ledgers use only five names.
  QCOMPARE(top.size(), std::min<std::size_t>(ranked.size(), 10));
  for (std::size_t i = 0; i < top.size(); ++i) {
    QCOMPARE(top[i].name, ranked[i].first);
    QCOMPARE_SUM(top[i].revenue, ranked[i].second);
    QCOMPARE(top[i].units, std::get<2>(now.products.at(top[i].name)));
  }
}

// Picks one field of each card, in card order: 0 is revenue, 2 the margin and 3 the number of
// sales.
QStringList cardTexts(const ReportsScreenState& state, const QString& key) {
  QStringList texts;
  for (const QVariant& card : state.cards()) texts << card.toMap().value(key).toString();
  return texts;
}

}  // namespace

class ReportsTest : public QObject {
  Q_OBJECT

 private slots:
  void periodsAndTheirPreviousPeriods_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QDate>("previousFirst");
    QTest::addColumn<QDate>("previousLast");
    // The choice travels as an int, so the enum needs no registration as a metatype; the test
    // casts it back.
    const auto row = [](const char* name, PeriodChoice c, QDate today, QDate f, QDate l, QDate pf, QDate pl) {
      QTest::newRow(name) << int(c) << today << f << l << pf << pl;
    };
    const QDate t = d(2024, 3, 31);
    row("hoy", PeriodChoice::Today, t, t, t, d(2024, 3, 30), d(2024, 3, 30));
    // Today counts as one of the seven days, so the period starts six days back, on the 25th. The
    // previous one is the seven days that end on the 24th.
    row("7 días", PeriodChoice::Last7Days, t, d(2024, 3, 25), t, d(2024, 3, 18), d(2024, 3, 24));
    // The 30 days before 2 March are the 29 of February and 1 March. In a common year they would
    // begin on 31 January.
    row("30 días, over a leap day", PeriodChoice::Last30Days, t, d(2024, 3, 2), t, d(2024, 2, 1), d(2024, 3, 1));
    // The previous period runs to the same day of the month before. February has no 31st, so it
    // stops at the 29th and is two days shorter than the current one.
    row("este mes, 31 against 29 days", PeriodChoice::ThisMonth, t, d(2024, 3, 1), t, d(2024, 2, 1), d(2024, 2, 29));
    row("este mes, over a year end", PeriodChoice::ThisMonth, d(2025, 1, 3), d(2025, 1, 1), d(2025, 1, 3),
        d(2024, 12, 1), d(2024, 12, 3));
    row("este mes, 31 against 30 days", PeriodChoice::ThisMonth, d(2024, 5, 31), d(2024, 5, 1), d(2024, 5, 31),
        d(2024, 4, 1), d(2024, 4, 30));
    row("este año", PeriodChoice::ThisYear, d(2024, 3, 5), d(2024, 1, 1), d(2024, 3, 5), d(2023, 1, 1), d(2023, 3, 5));
    // 2023 has no 29 February, so the previous period ends on the 28th.
    row("este año on a leap day", PeriodChoice::ThisYear, d(2024, 2, 29), d(2024, 1, 1), d(2024, 2, 29), d(2023, 1, 1),
        d(2023, 2, 28));
    row("este año on 1 January", PeriodChoice::ThisYear, d(2025, 1, 1), d(2025, 1, 1), d(2025, 1, 1), d(2024, 1, 1),
        d(2024, 1, 1));
  }
  void periodsAndTheirPreviousPeriods() {
    QFETCH(int, choice);
    QFETCH(QDate, today);
    const auto period = quilvo::reportPeriod(PeriodChoice(choice), today);
    QTEST(period.current.first, "first");
    QTEST(period.current.last, "last");
    QTEST(period.previous.first, "previousFirst");
    QTEST(period.previous.last, "previousLast");
  }

  void allCustomAndAlignment() {
    const QDate today = d(2024, 6, 10);
    // "Todo" runs from the first sale to today, or to a sale dated later.
    auto all = quilvo::reportPeriod(PeriodChoice::All, today, {}, quilvo::DaySpan{d(2024, 6, 1), d(2024, 6, 5)});
    QCOMPARE(all.current, (quilvo::DaySpan{d(2024, 6, 1), today}));
    QCOMPARE(all.previous, (quilvo::DaySpan{d(2024, 5, 22), d(2024, 5, 31)}));
    all = quilvo::reportPeriod(PeriodChoice::All, today, {}, quilvo::DaySpan{d(2024, 6, 1), d(2024, 7, 1)});
    QCOMPARE(all.current.last, d(2024, 7, 1));
    QCOMPARE(quilvo::reportPeriod(PeriodChoice::All, today).current, (quilvo::DaySpan{today, today}));

    // The ends are given the wrong way round and come out in order. Over the leap day, 28 February
    // to 2 March is four days, so the previous period takes the four from the 24th to the 27th.
    const auto custom =
        quilvo::reportPeriod(PeriodChoice::Custom, today, quilvo::DaySpan{d(2024, 3, 2), d(2024, 2, 28)});
    QCOMPARE(custom.current, (quilvo::DaySpan{d(2024, 2, 28), d(2024, 3, 2)}));
    QCOMPARE(custom.previous, (quilvo::DaySpan{d(2024, 2, 24), d(2024, 2, 27)}));
    QCOMPARE(custom.alignedDay(d(2024, 2, 24)), d(2024, 2, 28));

    // The two calendar periods align by date, not by distance from the start: 29 February goes to
    // 29 March, and where the later year lacks that day, to 28 February.
    QCOMPARE(quilvo::reportPeriod(PeriodChoice::ThisMonth, d(2024, 3, 31)).alignedDay(d(2024, 2, 29)), d(2024, 3, 29));
    QCOMPARE(quilvo::reportPeriod(PeriodChoice::ThisYear, d(2025, 3, 1)).alignedDay(d(2024, 2, 29)), d(2025, 2, 28));
  }

  // The whole report against the plain computation, in every zone, for
  // every chip on days next to the clock changes, a leap day and a year end.
  void figuresMatchAPlainComputation_data() {
    QTest::addColumn<QByteArray>("zone");
    for (const char* zone :
         {"UTC", "Europe/Madrid", "America/Mexico_City", "America/New_York", "Asia/Tokyo", "Pacific/Auckland"})
      QTest::newRow(zone) << QByteArray(zone);
  }
  void figuresMatchAPlainComputation() {
    QFETCH(QByteArray, zone);
    // The zone has to be set before the ledger is made and grouped: both turn instants into local
    // days, and the plain computation reads them in the same zone later.
    ScopedTimeZone inZone(zone);
    // The seed comes from the zone's name, so each row works on a ledger of its own.
    std::mt19937_64 random(qHash(zone));
    const auto sales = randomLedger(random);
    const quilvo::SalesByDay byDay = quilvo::SalesByDay::build(stored(sales));
    for (QDate today : {d(2022, 10, 31), d(2024, 2, 29), d(2024, 3, 11), d(2024, 4, 1), d(2024, 4, 7), d(2024, 9, 30),
                        d(2024, 10, 27), d(2024, 11, 4), d(2024, 12, 31), d(2025, 1, 2)})
      for (int choice = 0; choice <= int(PeriodChoice::Custom); ++choice) {
        // Every chip gets the same two spans. The first, the four days up to today, is there for
        // Custom; the second, the days the ledger covers, is there for All.
        const auto period =
            quilvo::reportPeriod(PeriodChoice(choice), today, {today.addDays(-3), today}, quilvo::ledgerDays(byDay));
        compareReport(quilvo::buildReport(byDay, period), sales);
        // A failed check returns only from compareReport, and its message names neither day nor
        // chip. The loop goes on, and since the failed mark stays set, the first warning is the
        // one that names the cause.
        if (QTest::currentTestFailed()) qWarning() << "on" << today << "chip" << choice;
      }
  }

  // A day of 23 and one of 25 hours are each one day, with each sale in its
  // hour; the repeated hour counts once with both its halves.
  void clockChangesInMadrid() {
    QUILVO_SKIP_WITHOUT_NAMED_TIME_ZONES();
    ScopedTimeZone inZone("Europe/Madrid");
    // The sales are given as instants because the local time 02:01 happens twice that night and
    // could not say which of the two is meant.
    const auto at = [](std::int64_t ms) { return DateTime::fromMillisecondsSinceEpoch(ms); };
    // Local midnight, still in summer time. Three hours later the clock goes back from 3 to 2, so
    // 3 h 1 min after midnight reads 02:01 again, and 24 h 1 min after it reads 23:01 of the same
    // day.
    const std::int64_t fallBack = DateTime::local(2024, 10, 27).millisecondsSinceEpoch();
    std::vector<std::shared_ptr<Sale>> sales = {
        makeSale({SaleItem("Pan", 1, 0, 1)}, at(fallBack + 2 * 3'600'000 + 60'000), "a"),   // 02:01 summer time
        makeSale({SaleItem("Pan", 2, 0, 1)}, at(fallBack + 3 * 3'600'000 + 60'000), "b"),   // 02:01 again, winter
        makeSale({SaleItem("Pan", 4, 0, 1)}, at(fallBack + 24 * 3'600'000 + 60'000), "c"),  // 23:01
        makeSale({SaleItem("Pan", 8, 0, 1)}, DateTime::local(2024, 3, 31, 3, 30), "d"),     // after the skipped hour
    };
    const auto byDay = quilvo::SalesByDay::build(stored(sales));
    const auto fall = quilvo::buildReport(byDay, quilvo::reportPeriod(PeriodChoice::Today, d(2024, 10, 27)));
    QCOMPARE(fall.totals.sales, 3);
    // Sales a and b, 1 + 2, share the repeated hour. Together they stay below the 4 at 23 h, so
    // the busiest hour is the late one.
    QCOMPARE(fall.hourRevenue[6][2], 3.0);
    QCOMPARE(fall.hourRevenue[6][23], 4.0);
    QCOMPARE(quilvo::busiestHourText(fall), QStringLiteral("La hora de más ventas: domingo de 23 a 24 h"));
    const auto spring = quilvo::buildReport(byDay, quilvo::reportPeriod(PeriodChoice::Today, d(2024, 3, 31)));
    QCOMPARE(spring.totals.revenue, 8.0);
    // The clock jumps from 2 to 3 that night; the sale at 3:30 must be in hour 3, although only
    // two and a half hours have passed since midnight.
    QCOMPARE(spring.hourRevenue[6][3], 8.0);
  }

  void buckets() {
    // The division into buckets depends on the period only, so a ledger without sales will do.
    quilvo::SalesByDay none;
    const auto weeks = quilvo::buildReport(
        none, quilvo::reportPeriod(PeriodChoice::Custom, {}, quilvo::DaySpan{d(2024, 1, 3), d(2024, 3, 31)}));
    QCOMPARE(weeks.bucketSize, quilvo::BucketSize::Week);
    // 89 days make weeks, from Monday to Sunday and cut at the period's edges: 3 January 2024 is a
    // Wednesday, so the first bucket has only five days. Bucket 1 starts on Monday the 8th and
    // bucket 8 seven weeks later, on 26 February.
    QCOMPARE(weeks.buckets.front().first, d(2024, 1, 3));
    QCOMPARE(weeks.buckets.front().last, d(2024, 1, 7));  // a Sunday
    QCOMPARE(weeks.buckets[1].first, d(2024, 1, 8));
    QCOMPARE(quilvo::bucketTitle(weeks.buckets[8], weeks.bucketSize),
             QStringLiteral("Semana del 26 de febrero al 3 de marzo de 2024"));
    // Both sides of each limit: up to 62 days a bar is a day, from 63 to 731 a week, and from 732
    // a month.
    QCOMPARE(quilvo::bucketSizeFor(62), quilvo::BucketSize::Day);
    QCOMPARE(quilvo::bucketSizeFor(63), quilvo::BucketSize::Week);
    QCOMPARE(quilvo::bucketSizeFor(731), quilvo::BucketSize::Week);
    QCOMPARE(quilvo::bucketSizeFor(732), quilvo::BucketSize::Month);
    const auto months = quilvo::buildReport(
        none, quilvo::reportPeriod(PeriodChoice::Custom, {}, quilvo::DaySpan{d(2022, 1, 15), d(2024, 3, 31)}));
    // 12 months of 2022, 12 of 2023 and 3 of 2024. The first is cut to begin on the 15th, so its
    // title names the days and not just the month.
    QCOMPARE(months.buckets.size(), std::size_t(27));
    QCOMPARE(quilvo::bucketLabel(months.buckets[1], months.bucketSize), QStringLiteral("feb 2022"));
    QCOMPARE(quilvo::bucketTitle(months.buckets[0], months.bucketSize),
             QStringLiteral("del 15 al 31 de enero de 2022"));
  }

  // The previous period's revenue on the bars it is aligned with.
  void previousRevenueAligned() {
    ScopedTimeZone inZone("America/New_York");
    std::vector<std::shared_ptr<Sale>> sales = {
        makeSale({SaleItem("Pan", 5, 0, 1)}, DateTime::local(2024, 2, 29, 12), "a"),
        makeSale({SaleItem("Pan", 7, 0, 1)}, DateTime::local(2024, 3, 2, 12), "b"),
    };
    const auto byDay = quilvo::SalesByDay::build(stored(sales));
    const auto month = quilvo::buildReport(byDay, quilvo::reportPeriod(PeriodChoice::ThisMonth, d(2024, 3, 31)));
    // Day buckets count from 0, so index 28 is the 29th.
    QCOMPARE(month.buckets[28].previousRevenue, 5.0);  // 29 February on 29 March
    QCOMPARE(month.buckets[1].revenue, 7.0);
    const auto year = quilvo::buildReport(byDay, quilvo::reportPeriod(PeriodChoice::ThisYear, d(2025, 3, 2)));
    // 1 January to 2 March 2025 is 31 + 28 + 2 = 61 days, just short enough for day bars. Index 58
    // is 28 February, which receives the revenue of 29 February 2024; index 60 is 2 March, which
    // matches by date although the leap year is one day ahead.
    QCOMPARE(year.bucketSize, quilvo::BucketSize::Day);
    QCOMPARE(year.buckets[58].first, d(2025, 2, 28));
    QCOMPARE(year.buckets[58].previousRevenue, 5.0);
    QCOMPARE(year.buckets[60].previousRevenue, 7.0);
  }

  void percentsAndChanges_data() {
    QTest::addColumn<double>("current");
    QTest::addColumn<double>("previous");
    QTest::addColumn<bool>("hadSales");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("trend");
    QTest::newRow("rise") << 112.3 << 100.0 << true << "+12.3 %" << 1;
    QTest::newRow("fall") << 96.0 << 100.0 << true << "-4.0 %" << -1;
    // The trend follows the rounded text: 0.04 % shows as 0.0 %, so no direction is given. The
    // tiny fall below must also lose its minus sign.
    QTest::newRow("rounds to nothing") << 100.04 << 100.0 << true << "0.0 %" << 0;
    QTest::newRow("tiny fall") << 99.96 << 100.0 << true << "0.0 %" << 0;
    // The difference is divided by the size of the earlier amount, not by its signed value: (−50 +
    // 100) / 100 = +50 %. With the sign kept, a shrinking loss would read as a fall.
    QTest::newRow("a smaller loss") << -50.0 << -100.0 << true << "+50.0 %" << 1;
    QTest::newRow("no sales before") << 10.0 << 0.0 << false << "—" << 0;
    // The earlier period had sales but they came to zero. There is still nothing to divide by, so
    // the result is the same dash as without sales.
    QTest::newRow("zero before") << 10.0 << 0.0 << true << "—" << 0;
    QTest::newRow("NaN now") << kNaN << 10.0 << true << "—" << 0;
    QTest::newRow("infinite before") << 10.0 << kInf << true << "—" << 0;
  }
  void percentsAndChanges() {
    QFETCH(double, current);
    QFETCH(double, previous);
    QFETCH(bool, hadSales);
    const quilvo::Change change = quilvo::changeBetween(current, previous, hadSales);
    QTEST(change.text, "text");
    QTEST(int(change.trend), "trend");
  }

  void cardsOfAPeriod() {
    ScopedTimeZone inZone("Asia/Tokyo");
    // Today has 2 × 3 + 4 = 10 in revenue and 3 + 3 = 6 in profit. The empty sale counts, which
    // makes the ticket 10 / 2 = 5. Yesterday has 4 and 2 from one sale. The NaN sale, three days
    // back, touches neither period.
    std::vector<std::shared_ptr<Sale>> sales = {
        makeSale({SaleItem("Pan", 2, 1, 3), SaleItem("Té", 4, 1, 1)}, DateTime::local(2024, 3, 4, 9), "a"),
        makeSale({}, DateTime::local(2024, 3, 4, 10), "empty"),
        makeSale({SaleItem("Pan", 2, 1, 2)}, DateTime::local(2024, 3, 3, 18), "before"),
        makeSale({SaleItem("Vino", kNaN, 1, 1)}, DateTime::local(2024, 3, 1, 18), "nan"),
    };
    const auto byDay = quilvo::SalesByDay::build(stored(sales));
    const auto report = quilvo::buildReport(byDay, quilvo::reportPeriod(PeriodChoice::Today, d(2024, 3, 4)));
    QStringList values, changes;
    for (const auto& card : quilvo::summaryCards(report)) {
      values << card.name + ": " + card.value;
      changes << card.change.text;
    }
    QCOMPARE(values, (QStringList{"Ingresos: $10.00", "Ganancias: $6.00", "Margen: 60.0 %", "Ventas: 2",
                                  "Ticket medio: $5.00", "Unidades: 4"}));
    // The margin's change is relative like the others: from 50 % to 60 % is +20 %, not 10 points.
    QCOMPARE(changes, (QStringList{"+150.0 %", "+200.0 %", "+20.0 %", "+100.0 %", "+25.0 %", "+100.0 %"}));
    QCOMPARE(quilvo::busiestHourText(report), QStringLiteral("La hora de más ventas: lunes de 9 a 10 h"));
    QCOMPARE(quilvo::hourGridDescription(report),
             QStringLiteral("Ingresos por día de la semana y hora: la hora de más ventas es el lunes de 9 a 10 h, "
                            "con $10.00."));
    QCOMPARE(quilvo::topProductsDescription(report, quilvo::ProductOrder::Units),
             QStringLiteral("Productos más vendidos por unidades: 2 productos; el primero, Pan, con 3 unidades."));

    // A NaN amount shows as the money text writes it; the change cannot be given.
    const auto withNaN = quilvo::buildReport(
        byDay, quilvo::reportPeriod(PeriodChoice::Custom, {}, quilvo::DaySpan{d(2024, 3, 1), d(2024, 3, 4)}));
    const auto cards = quilvo::summaryCards(withNaN);
    QCOMPARE(cards[0].value, QStringLiteral("$NaN"));
    QCOMPARE(cards[2].value, QStringLiteral("NaN %"));
    QCOMPARE(cards[0].change.text, QStringLiteral("—"));
  }

  // The file of a small fixture, whole.
  void exportBytes() {
    ScopedTimeZone inZone("Europe/Madrid");
    // The sales stand one minute apart across midnight, so they must land on different days and in
    // the grid's last and first hour. The third falls in the previous period, 28 to 29 March, and
    // lines up with the first day of the current one.
    std::vector<std::shared_ptr<Sale>> sales = {
        makeSale({SaleItem("Pan, grande", 1.5, 0.5, 2), SaleItem("Café", 1.25, 0.25, 1)},
                 DateTime::local(2024, 3, 30, 23, 59), "a"),
        makeSale({SaleItem("Café", 1.25, 0.25, 2)}, DateTime::local(2024, 3, 31, 0, 0), "b"),
        makeSale({SaleItem("Café", 1, 0.25, 1)}, DateTime::local(2024, 3, 28, 8), "before"),
    };
    const auto byDay = quilvo::SalesByDay::build(stored(sales));
    const auto period = quilvo::reportPeriod(PeriodChoice::Custom, {}, quilvo::DaySpan{d(2024, 3, 30), d(2024, 3, 31)});
    const auto report = quilvo::buildReport(byDay, period);
    QCOMPARE(quilvo::reportFileName(period), QStringLiteral("informe_2024-03-30_2024-03-31.csv"));
    std::string hours = "Día";
    for (int h = 0; h < 24; ++h) hours += "," + std::to_string(h);
    // Builds one line of the grid: 24 amounts, zero except at the given hour. An hour of −1
    // matches none and leaves the whole line at zero.
    const auto weekday = [](const char* initial, int hour, const char* amount) {
      std::string row = initial;
      for (int h = 0; h < 24; ++h) row += h == hour ? std::string(",") + amount : std::string(",0.00");
      return row;
    };
    // Worked by hand: 3.00 + 1.25 + 2.50 = 6.75 in revenue and 5.00 in profit, so the margin is
    // 74.07 %. Against 75 % that is −0.93 / 75 = −1.23 %. The ticket, 6.75 / 2 = 3.375, is rounded
    // to 3.38. The product with a comma in its name has to be quoted.
    const std::vector<std::string> rows = {
        "Informe,Desde,Hasta",
        "Periodo,2024-03-30,2024-03-31",
        "Periodo anterior,2024-03-28,2024-03-29",
        "",
        "Resumen",
        "Indicador,Periodo,Periodo anterior,Cambio (%)",
        "Ingresos,6.75,1.00,575.00",
        "Ganancias,5.00,0.75,566.67",
        "Margen (%),74.07,75.00,-1.23",
        "Ventas,2,1,100.00",
        "Ticket medio,3.38,1.00,237.50",
        "Unidades,5,1,400.00",
        "",
        "Ingresos y ganancias",
        "Desde,Hasta,Ingresos,Ganancias,Ingresos periodo anterior",
        "2024-03-30,2024-03-30,4.25,3.00,1.00",
        "2024-03-31,2024-03-31,2.50,2.00,0.00",
        "",
        "Productos más vendidos por ingresos",
        "Puesto,Producto,Ingresos,Ganancias,Unidades",
        "1,Café,3.75,3.00,3",
        "2,\"Pan, grande\",3.00,2.00,2",
        "",
        "¿Cuándo se vende?",
        hours,
        weekday("L", -1, ""),
        weekday("M", -1, ""),
        weekday("X", -1, ""),
        weekday("J", -1, ""),
        weekday("V", -1, ""),
        weekday("S", 23, "4.25"),
        weekday("D", 0, "2.50"),
    };
    std::string expected;
    // The line break goes before each row except the first, so the expected file ends without one.
    for (const auto& row : rows) expected += (expected.empty() && &row == &rows.front() ? "" : "\r\n") + row;
    QCOMPARE(QByteArray::fromStdString(quilvo::reportCsv(report, quilvo::ProductOrder::Revenue)),
             QByteArray::fromStdString(expected));

    // The previous day, 31 March, does have a sale. The file still stops after its heading,
    // because the current period alone decides whether there is anything to export.
    const auto empty = quilvo::buildReport(
        byDay, quilvo::reportPeriod(PeriodChoice::Custom, {}, quilvo::DaySpan{d(2024, 4, 1), d(2024, 4, 1)}));
    QCOMPARE(QByteArray::fromStdString(quilvo::reportCsv(empty, quilvo::ProductOrder::Revenue)),
             QByteArray("Informe,Desde,Hasta\r\nPeriodo,2024-04-01,2024-04-01\r\n"
                        "Periodo anterior,2024-03-31,2024-03-31\r\n\r\nNo hay ventas en este periodo"));
  }

  // The state on a real box: sums follow add, edit and delete; a big ledger
  // summed on a worker, changed while it is read.
  void liveUpdates_data() {
    QTest::addColumn<std::size_t>("backgroundFrom");
    // The box starts with two sales, so a limit of 1000 keeps the work in place and a limit of 1
    // sends it to the worker. Both rows must give the same results.
    QTest::newRow("summed at once") << std::size_t(1000);
    QTest::newRow("summed on a worker") << std::size_t(1);
  }
  void liveUpdates() {
    QFETCH(std::size_t, backgroundFrom);
    ScopedTimeZone inZone("Pacific/Auckland");
    AppTestEnvironment env;
    auto box = env.salesBox();
    // Explicit keys let the test edit and delete these very sales later. 2:30 on this date happens
    // twice in Auckland, as the clocks go back, but both times belong to the same day.
    env.await(box->put(1, makeSale({SaleItem("Pan", 2, 1, 1)}, DateTime::local(2024, 4, 7, 2, 30), "a")));
    env.await(box->put(2, makeSale({SaleItem("Té", 3, 1, 1)}, DateTime::local(2024, 4, 6, 9), "b")));
    ReportsScreenState::Options options;
    options.backgroundFrom = backgroundFrom;
    options.walkSlice = 1;
    // A fixed today keeps the dated sales inside the chips' periods whenever the test runs.
    options.today = [] { return QDate(2024, 4, 7); };
    ReportsScreenState state(brimlo::Brimlo(), &env.platform(), options);
    state.setPeriod(ReportsScreenState::Today);
    // Not awaited: the sale must be counted exactly once, whether the first summing has already
    // passed it or not.
    box->put(3, makeSale({SaleItem("Pan", 10, 4, 2)}, DateTime::local(2024, 4, 7, 18), "c"));  // during the walk
    QTRY_VERIFY(state.ready());
    // Today is 2 + 10 × 2 = 22, yesterday 3, and (22 − 3) / 3 gives +633.3 %. A sale counted twice
    // or missed would change both texts.
    QTRY_COMPARE(cardTexts(state, "value").first(), QStringLiteral("$22.00"));
    QCOMPARE(cardTexts(state, "change").first(), QStringLiteral("+633.3 %"));
    QCOMPARE(state.busiestHourText(), QStringLiteral("La hora de más ventas: domingo de 18 a 19 h"));

    QSignalSpy changed(&state, &ReportsScreenState::reportChanged);
    // Writing to the same key replaces the sale. Its 20 must leave today's sum and its new amount
    // must go to the day before, so the old version has to be taken out under its old date.
    box->put(3, makeSale({SaleItem("Pan", 1, 0, 1)}, DateTime::local(2024, 4, 6, 18), "c"));  // edited to yesterday
    QTRY_COMPARE(cardTexts(state, "value").first(), QStringLiteral("$2.00"));
    box->deleteKey(1);
    // With keys 1 and 3 gone from today the period is empty, although the box still holds two
    // sales dated yesterday.
    QTRY_VERIFY(!state.hasSales());
    QCOMPARE(state.emptyText(), QStringLiteral("No hay ventas en este periodo"));
    box->add(makeSale({SaleItem("Agua", 1.5, 1, 1)}, DateTime::local(2024, 4, 7, 23, 59), "d"));
    QTRY_COMPARE(cardTexts(state, "value").first(), QStringLiteral("$1.50"));
    // Three changes were waited for above, so at least three signals are due. More are allowed,
    // because the number of recomputations is not fixed.
    QVERIFY(changed.count() >= 3);

    state.setPeriod(ReportsScreenState::All);
    // Read without waiting: once the sums are there, a change of period or order must show as soon
    // as the setter returns. The sales left are Té and the edited Pan on the 6th and Agua on the
    // 7th.
    QCOMPARE(state.firstIsoDay(), QStringLiteral("2024-04-06"));
    QCOMPARE(cardTexts(state, "value")[3], QStringLiteral("3"));
    QCOMPARE(cardTexts(state, "change")[3], QStringLiteral("—"));
    state.setTopOrder(ReportsScreenState::ByProfit);
    // Té earns 3 − 1 = 2, Pan 1 − 0 = 1 and Agua 0.5.
    QCOMPARE(state.topProducts().first().toMap().value("name").toString(), QStringLiteral("Té"));
  }

  void exportWritesSharesAndReports() {
    AppTestEnvironment env;
    env.await(env.salesBox()->add(makeSale({SaleItem("Pan", 2, 1, 1)}, DateTime::local(2024, 3, 5, 9), "a")));
    ReportsScreenState::Options options;
    options.today = [] { return QDate(2024, 3, 5); };
    ReportsScreenState state(brimlo::Brimlo(), &env.platform(), options);
    state.setPeriod(ReportsScreenState::Today);
    QSignalSpy messages(&state, &ReportsScreenState::messageRequested);
    state._exportReport();
    // The call returns while the export is still running, and the flag must already be set by
    // then.
    QVERIFY(state.exporting());
    QTRY_VERIFY(!state.exporting());
    const QString path = env.documentsDir() + "/informe_2024-03-05_2024-03-05.csv";
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto report = state.report();
    QCOMPARE(file.readAll(), QByteArray::fromStdString(quilvo::reportCsv(report, quilvo::ProductOrder::Revenue)));
    const auto& calls = env.fakes().share->calls;
    // These checks do not wait: by the time the exporting flag falls, the file must be written,
    // the share made and the message sent, each exactly once.
    QCOMPARE(calls.size(), std::size_t(1));
    QCOMPARE(calls[0].files, QStringList{path});
    QCOMPARE(calls[0].text, QStringLiteral("Informe de ventas"));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages[0][0].toString(), QStringLiteral("Informe exportado exitosamente"));
  }
};

QTEST_MAIN(ReportsTest)
#include "reports_test.moc"
