/*
 * Keeps the lists and texts that the QML shows in step with the sales ledger. The ledger's
 * callbacks bring byDay_ up to date, and rebuild() then derives the period, the report and the
 * cached lists from those sums and announces them. A change of period goes through rebuild() as
 * well, while a change of product order only refreshes the product list. For a big ledger the
 * summing runs on a worker thread, whose result is taken over through a QFutureWatcher. The sums
 * must be current before rebuild() is called, because it reads nothing else about the sales.
 */
#include "reports_screen.h"

#include <QFutureWatcher>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>

#include "brimlo/brimlo_impl.h"
#include "message_kind.h"
#include "screens/calendar_selection.h"
#include "screens/export/sales_csv_export.h"
#include "screens/money.h"
#include "screens/reports/report_csv.h"
#include "screens/reports/report_texts.h"

namespace quilvo {

namespace {

// The QML looks the keys up by name, so renaming one breaks the view without a compile error. The
// trend goes over as a plain int, 1, 0 or -1.
QVariantList cardList(const Report& report) {
  QVariantList cards;
  for (const Card& card : summaryCards(report))
    cards.append(QVariantMap{{QStringLiteral("name"), card.name},
                             {QStringLiteral("value"), card.value},
                             {QStringLiteral("change"), card.change.text},
                             {QStringLiteral("trend"), int(card.change.trend)}});
  return cards;
}

QVariantList bucketList(const Report& report) {
  QVariantList buckets;
  buckets.reserve(qsizetype(report.buckets.size()));
  for (const ChartBucket& bucket : report.buckets)
    buckets.append(QVariantMap{{QStringLiteral("label"), bucketLabel(bucket, report.bucketSize)},
                               {QStringLiteral("title"), bucketTitle(bucket, report.bucketSize)},
                               {QStringLiteral("revenue"), bucket.revenue},
                               {QStringLiteral("profit"), bucket.profit},
                               {QStringLiteral("previousRevenue"), bucket.previousRevenue},
                               {QStringLiteral("revenueText"), moneyText(bucket.revenue)},
                               {QStringLiteral("profitText"), moneyText(bucket.profit)},
                               {QStringLiteral("previousRevenueText"), moneyText(bucket.previousRevenue)}});
  return buckets;
}

// Takes two passes, since a shade needs the busiest cell first: with a busiest hour of 200, a cell
// of 50 gets 0.25. Zero, negative and NaN revenues get 0, and because only positive ones are
// divided, a grid without income never divides by zero.
QVariantList hourCellList(const Report& report) {
  double busiest = 0;
  for (const auto& hours : report.hourRevenue)
    for (double revenue : hours)
      if (revenue > busiest) busiest = revenue;
  QVariantList cells;
  cells.reserve(7 * 24);
  for (int weekday = 1; weekday <= 7; ++weekday)
    for (int hour = 0; hour < 24; ++hour) {
      const double revenue = report.hourRevenue[std::size_t(weekday - 1)][std::size_t(hour)];
      // An infinite busiest cell is the one shaded in full; the finite ones stay unshaded.
      double shade = revenue > 0 ? revenue / busiest : 0.0;
      // Infinity divided by infinity is NaN, so the busiest cell is recognised by equality
      // instead.
      if (revenue > 0 && revenue == busiest) shade = 1;
      cells.append(QVariantMap{{QStringLiteral("weekday"), weekdayInitial(weekday)},
                               {QStringLiteral("hour"), hour},
                               {QStringLiteral("revenue"), revenue},
                               {QStringLiteral("revenueText"), moneyText(revenue)},
                               {QStringLiteral("shade"), shade}});
    }
  return cells;
}

}  // namespace

ReportsScreenState::ReportsScreenState(QObject* parent)
    : ReportsScreenState(brimlo::Brimlo(), nullptr, Options{}, parent) {}

ReportsScreenState::ReportsScreenState(brimlo::BrimloImpl& root, Platform* platform, QObject* parent)
    : ReportsScreenState(root, platform, Options{}, parent) {}

// The ledger is built from options_, so options_ must stay declared before it. Its callbacks also
// use members declared after it, such as ready_ and report_, so they must not run before the
// constructor body.
ReportsScreenState::ReportsScreenState(brimlo::BrimloImpl& root, Platform* platform, Options options, QObject* parent)
    : QObject(parent),
      platform_(platform),
      options_(std::move(options)),
      ledger_(root, LiveSaleIndex::Options{options_.backgroundFrom, options_.walkSlice}, ledgerIndexing(),
              ledgerListener()) {
  connect(&export_, &DocumentExport::runningChanged, this, &ReportsScreenState::exportingChanged);
  connect(&export_, &DocumentExport::shared, this,
          [this] { emit messageRequested(QString::fromLatin1(kDoneMessage), messageKindName(MessageKind::Success)); });
  // Rebuilding from the still empty sums fills the lists before the ledger delivers anything.
  // start() comes last because its callbacks rely on the whole object.
  rebuild();
  ledger_.start();
}

ReportsScreenState::~ReportsScreenState() = default;

void ReportsScreenState::setPlatform(Platform* platform) {
  // Setting the same platform again emits nothing, which keeps QML bindings from being evaluated
  // for no change. The pointer is not owned and may be null; an export then does nothing.
  if (platform == platform_) return;
  platform_ = platform;
  emit platformChanged();
}

namespace {

/// A big ledger's columns and sums, worked out together on a worker thread,
/// which reads nothing but the sales, which nobody changes, and calls no
/// engine code. Destroying the job waits for the worker.
class SummingJob : public QObject {
 public:
  // Columns and sums travel together, so both describe the same list of sales.
  struct Summed {
    SaleIndex::Columns columns;
    SalesByDay byDay;
  };

  SummingJob(std::shared_ptr<const SaleIndex::Sales> sales, std::function<void(Summed)> done) {
    // Connected before setFuture so that a worker that finishes at once isn't missed. result()
    // returns a copy of the shared pointer, and the large contents behind it are moved out, not
    // copied.
    connect(&watcher_, &QFutureWatcherBase::finished, this,
            [this, done = std::move(done)] { done(std::move(*watcher_.result())); });
    // The lambda holds its own share of the sales, which keeps them alive while the worker reads
    // them.
    watcher_.setFuture(QtConcurrent::run([sales = std::move(sales)] {
      return std::make_shared<Summed>(Summed{SaleIndex::figures(*sales), SalesByDay::build(*sales)});
    }));
  }
  // Waiting here doesn't call `done`: the finished signal is delivered by the event loop, and the
  // watcher goes away with the job before that can happen.
  ~SummingJob() override { watcher_.waitForFinished(); }

 private:
  QFutureWatcher<std::shared_ptr<Summed>> watcher_;
};

}  // namespace

// Gives the ledger two ways to index its sales, directly or through a SummingJob. Both work out
// the day sums alongside the columns and store them in byDay_, so the sums and the index start
// from the same sales.
LiveSaleIndex::Indexing ReportsScreenState::ledgerIndexing() {
  return {.now =
              [this](const SaleIndex::Sales& sales) {
                byDay_ = SalesByDay::build(sales);
                return SaleIndex::figures(sales);
              },
          .inBackground =
              [this](std::shared_ptr<const SaleIndex::Sales> sales, std::function<void(SaleIndex::Columns)> done) {
                return std::make_unique<SummingJob>(std::move(sales),
                                                    [this, done = std::move(done)](SummingJob::Summed summed) {
                                                      // Stored before `done` passes the columns on, so
                                                      // that a rebuild set off by it already reads the new
                                                      // sums.
                                                      byDay_ = std::move(summed.byDay);
                                                      done(std::move(summed.columns));
                                                    });
              }};
}

LiveSaleIndex::Listener ReportsScreenState::ledgerListener() {
  return {.indexed =
              [this](bool) {
                ready_ = true;
                // Sent before the rebuild, so a handler of this signal still sees the earlier
                // report; the new one is announced by reportChanged.
                emit readyChanged();
                rebuild();
              },
          .loadingChanged = [] {},
          .changed =
              [this](const LiveSaleIndex::Changes& changes) {
                // Changes are applied to the sums even before the screen is ready; only the
                // rebuild waits for it.
                applyChanges(changes);
                if (ready_) rebuild();
              }};
}

void ReportsScreenState::applyChanges(const LiveSaleIndex::Changes& changes) {
  const SaleIndex& index = ledger_.index();
  // The changes name sales by slot, and the lookup turns a slot into a reference to the sale in
  // the index. Adjusting the sums this way avoids summing the whole ledger again.
  byDay_.apply(changes.retired, changes.added,
               [&index](SaleIndex::Slot slot) -> const Sale& { return index.sale(slot); });
}

void ReportsScreenState::rebuild() {
  // Today is read afresh on each rebuild, so a period counted from today moves on with the first
  // rebuild after midnight.
  const ReportPeriod period = reportPeriod(choice_, options_.today(), custom_, ledgerDays(byDay_));
  report_ = buildReport(byDay_, period);
  cards_ = cardList(report_);
  buckets_ = bucketList(report_);
  hourCells_ = hourCellList(report_);
  // Sent once the report and its lists are all in place, so handlers read one consistent state.
  // The top products follow with their own signal and are still the earlier ones here.
  emit reportChanged();
  showTopProducts();
}

// Used by rebuild() and by the order switch. The number sets the bar's length and the text is its
// caption, so both must follow the same order: euros for income and profit, pieces for units.
void ReportsScreenState::showTopProducts() {
  QVariantList products;
  for (const ProductRank& product : report_.top(topOrder_)) {
    const double value = topOrder_ == ProductOrder::Revenue  ? product.revenue
                         : topOrder_ == ProductOrder::Profit ? product.profit
                                                             : double(product.units);
    products.append(QVariantMap{{QStringLiteral("name"), QString::fromStdString(product.name)},
                                {QStringLiteral("value"), value},
                                {QStringLiteral("valueText"), productFigureText(product, topOrder_)}});
  }
  topProducts_ = std::move(products);
  emit topProductsChanged();
}

void ReportsScreenState::setPeriod(int period) {
  // The range is checked before the cast, as QML can pass any int. The cast itself needs Period
  // and PeriodChoice to stay in the same order.
  if (period < Today || period > Custom) return;
  if (PeriodChoice(period) == choice_) return;
  choice_ = PeriodChoice(period);
  emit periodChanged();
  rebuild();
}

void ReportsScreenState::setCustomRange(QDate first, QDate last) {
  // If either day is invalid the call is dropped and the report shown stays as it is.
  if (!first.isValid() || !last.isValid()) return;
  custom_ = {first, last};
  if (choice_ != PeriodChoice::Custom) {
    choice_ = PeriodChoice::Custom;
    emit periodChanged();
  }
  // Runs even when the custom period was already chosen, because the days may differ;
  // periodChanged is sent only when the choice itself changes.
  rebuild();
}

// Only converts the texts; the check for invalid days is in setCustomRange.
void ReportsScreenState::setCustomRangeDays(const QString& first, const QString& last) {
  setCustomRange(dayFromIsoText(first), dayFromIsoText(last));
}

void ReportsScreenState::setTopOrder(int order) {
  if (order < ByRevenue || order > ByUnits || ProductOrder(order) == topOrder_) return;
  topOrder_ = ProductOrder(order);
  emit topOrderChanged();
  // The report can give its ranking for each order, so switching needs no rebuild and leaves the
  // cards, chart and grid alone.
  showTopProducts();
}

QString ReportsScreenState::firstIsoDay() const { return isoDayText(report_.period.current.first); }
QString ReportsScreenState::lastIsoDay() const { return isoDayText(report_.period.current.last); }
QString ReportsScreenState::previousFirstIsoDay() const { return isoDayText(report_.period.previous.first); }
QString ReportsScreenState::previousLastIsoDay() const { return isoDayText(report_.period.previous.last); }
QString ReportsScreenState::emptyText() { return QString::fromUtf8(kNoSalesText); }
QString ReportsScreenState::bucketUnit() const { return bucketUnitName(report_.bucketSize); }
// The namespace is needed: inside the class the plain name finds this member, which takes no
// report, and the call wouldn't compile.
QString ReportsScreenState::chartDescription() const { return quilvo::chartDescription(report_); }
QStringList ReportsScreenState::topOrderNames() { return productOrderNames(); }
QString ReportsScreenState::topProductsDescription() const {
  return quilvo::topProductsDescription(report_, topOrder_);
}
QStringList ReportsScreenState::weekdayInitials() {
  QStringList initials;
  for (int weekday = 1; weekday <= 7; ++weekday) initials << weekdayInitial(weekday);
  return initials;
}
QString ReportsScreenState::busiestHourText() const { return quilvo::busiestHourText(report_); }
QString ReportsScreenState::hourGridDescription() const { return quilvo::hourGridDescription(report_); }
QString ReportsScreenState::exportFileName() const { return reportFileName(report_.period); }

// The CSV bytes are made before the export starts and are owned by the writer, so a rebuild in the
// meantime doesn't change what is written. The order of the products is the one selected at that
// moment.
void ReportsScreenState::_exportReport() {
  if (!platform_ || export_.running()) return;
  // Written from the report shown now: a few kilobytes, made on the spot.
  export_.start(
      *platform_, exportFileName(), QString::fromLatin1(kShareText),
      [bytes = reportCsv(report_, topOrder_)](const QString& path) { return SalesCsvExport::writeFile(path, bytes); });
}

}  // namespace quilvo
