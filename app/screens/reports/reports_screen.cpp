#include "reports_screen.h"

#include <QPointer>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>

#include "brimlo/brimlo_impl.h"
#include "message_kind.h"
#include "screens/calendar_selection.h"
#include "screens/money.h"
#include "screens/reports/report_csv.h"
#include "screens/reports/report_texts.h"
#include "screens/sales_csv_export.h"

namespace quilvo {

/// What the worker hands back: the index's columns and the sums.
struct ReportsScreenState::Summed {
  SaleIndex::Columns columns;
  SalesByDay byDay;
};

namespace {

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
      if (revenue > 0 && revenue == busiest) shade = 1;
      cells.append(QVariantMap{{QStringLiteral("weekday"), weekdayInitial(weekday)},
                               {QStringLiteral("hour"), hour},
                               {QStringLiteral("revenue"), revenue},
                               {QStringLiteral("revenueText"), moneyText(revenue)},
                               {QStringLiteral("shade"), shade}});
    }
  return cells;
}

bool keyLess(const brimlo::BoxKey& a, const brimlo::BoxKey& b) { return brimlo::defaultKeyComparator(a, b) < 0; }

}  // namespace

ReportsScreenState::ReportsScreenState(QObject* parent)
    : ReportsScreenState(brimlo::Brimlo(), nullptr, Options{}, parent) {}

ReportsScreenState::ReportsScreenState(brimlo::BrimloImpl& root, Platform* platform, QObject* parent)
    : ReportsScreenState(root, platform, Options{}, parent) {}

ReportsScreenState::ReportsScreenState(brimlo::BrimloImpl& root, Platform* platform, Options options, QObject* parent)
    : QObject(parent), root_(root), platform_(platform), options_(std::move(options)) {
  connect(&export_, &DocumentExport::runningChanged, this, &ReportsScreenState::exportingChanged);
  connect(&export_, &DocumentExport::shared, this,
          [this] { emit messageRequested(QString::fromLatin1(kDoneMessage), messageKindName(MessageKind::Success)); });
  rebuild();
  if (root_.isBoxOpen("sales")) {
    attach(root_.box<Sale>("sales"));
    return;
  }
  QPointer<ReportsScreenState> self(this);
  root_.openBox<Sale>("sales").onComplete([self](const auto& opened) {
    if (self && !opened.hasError()) self->attach(opened.get());
  });
}

ReportsScreenState::~ReportsScreenState() {
  if (summing_) summing_->waitForFinished();
}

void ReportsScreenState::setPlatform(Platform* platform) {
  if (platform == platform_) return;
  platform_ = platform;
  emit platformChanged();
}

void ReportsScreenState::attach(std::shared_ptr<brimlo::BoxBaseImpl> box) {
  box_ = std::move(box);
  // Listening before reading the box: a change the read may have missed is
  // applied once the sums are there, a no-op for a sale read as it is now.
  changes_.emplace(box_->watch().listen([this](const brimlo::BoxEvent& event) { onBoxChanged(event.key); }));
  if (box_->length() < options_.backgroundFrom) {
    index_ = SaleIndex(SaleIndex::salesOf(*box_));
    Summed summed{SaleIndex::figures(*index_.base()), SalesByDay::build(*index_.base())};
    finishSumming(std::move(summed));
    return;
  }
  walk_ = std::make_unique<SaleWalk>(
      box_, options_.walkSlice, [this](SaleIndex::Sales sales) { startSumming(std::move(sales)); },
      [this] { walk_.reset(); });
}

void ReportsScreenState::startSumming(SaleIndex::Sales sales) {
  walk_.reset();  // called from the walk, which touches nothing of itself after
  index_ = SaleIndex(std::move(sales));
  summing_ = std::make_unique<QFutureWatcher<std::shared_ptr<Summed>>>();
  connect(summing_.get(), &QFutureWatcherBase::finished, this, [this] {
    const std::shared_ptr<Summed> summed = summing_->result();
    summing_.release()->deleteLater();  // its signal is still being delivered
    finishSumming(std::move(*summed));
  });
  // The worker reads nothing but the sales, which nobody changes, and calls
  // no engine code.
  summing_->setFuture(QtConcurrent::run([sales = index_.base()] {
    return std::make_shared<Summed>(Summed{SaleIndex::figures(*sales), SalesByDay::build(*sales)});
  }));
}

void ReportsScreenState::finishSumming(Summed summed) {
  index_.adopt(std::move(summed.columns));
  byDay_ = std::move(summed.byDay);
  ready_ = true;
  emit readyChanged();
  applyChanges();
  rebuild();
}

void ReportsScreenState::onBoxChanged(const brimlo::BoxKey& key) {
  changedKeys_.push_back(key);
  if (syncPosted_) return;
  // One sync for every event queued by now: a batch of writes raises one
  // event per key, all of them ahead of this task.
  syncPosted_ = true;
  brimlo::EventLoop::current().post([self = QPointer<ReportsScreenState>(this)] {
    if (!self) return;
    self->syncPosted_ = false;
    if (self->applyChanges()) self->rebuild();
  });
}

bool ReportsScreenState::applyChanges() {
  if (changedKeys_.empty() || !index_.adopted() || !usable()) return false;
  std::vector<brimlo::BoxKey> keys = std::exchange(changedKeys_, {});
  std::sort(keys.begin(), keys.end(), keyLess);
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<std::optional<SaleIndex::Slot>> before;
  before.reserve(keys.size());
  for (const auto& key : keys) before.push_back(index_.find(key));
  if (!index_.refresh(*box_, keys)) return false;
  // A key whose slot changed lost its old sale, gained a new one, or both.
  std::vector<SaleIndex::Slot> retired, added;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto after = index_.find(keys[i]);
    if (after == before[i]) continue;
    if (before[i]) retired.push_back(*before[i]);
    if (after) added.push_back(*after);
  }
  byDay_.apply(retired, added, [this](SaleIndex::Slot slot) -> const Sale& { return index_.sale(slot); });
  return true;
}

void ReportsScreenState::rebuild() {
  const ReportPeriod period = reportPeriod(choice_, options_.today(), custom_, ledgerDays(byDay_));
  report_ = buildReport(byDay_, period);
  cards_ = cardList(report_);
  buckets_ = bucketList(report_);
  hourCells_ = hourCellList(report_);
  emit reportChanged();
  showTopProducts();
}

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
  if (period < Today || period > Custom) return;
  if (PeriodChoice(period) == choice_) return;
  choice_ = PeriodChoice(period);
  emit periodChanged();
  rebuild();
}

void ReportsScreenState::setCustomRange(QDate first, QDate last) {
  if (!first.isValid() || !last.isValid()) return;
  custom_ = {first, last};
  if (choice_ != PeriodChoice::Custom) {
    choice_ = PeriodChoice::Custom;
    emit periodChanged();
  }
  rebuild();
}

void ReportsScreenState::setCustomRangeDays(const QString& first, const QString& last) {
  setCustomRange(dayFromIsoText(first), dayFromIsoText(last));
}

void ReportsScreenState::setTopOrder(int order) {
  if (order < ByRevenue || order > ByUnits || ProductOrder(order) == topOrder_) return;
  topOrder_ = ProductOrder(order);
  emit topOrderChanged();
  showTopProducts();
}

QString ReportsScreenState::firstIsoDay() const { return isoDayText(report_.period.current.first); }
QString ReportsScreenState::lastIsoDay() const { return isoDayText(report_.period.current.last); }
QString ReportsScreenState::previousFirstIsoDay() const { return isoDayText(report_.period.previous.first); }
QString ReportsScreenState::previousLastIsoDay() const { return isoDayText(report_.period.previous.last); }
QString ReportsScreenState::emptyText() { return QString::fromUtf8(kNoSalesText); }
QString ReportsScreenState::bucketUnit() const { return bucketUnitName(report_.bucketSize); }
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

void ReportsScreenState::_exportReport() {
  if (!platform_ || export_.running()) return;
  // Written from the report shown now: a few kilobytes, made on the spot.
  export_.start(
      *platform_, exportFileName(), QString::fromLatin1(kShareText),
      [bytes = reportCsv(report_, topOrder_)](const QString& path) { return SalesCsvExport::writeFile(path, bytes); });
}

}  // namespace quilvo
