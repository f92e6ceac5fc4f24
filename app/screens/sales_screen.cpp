#include "sales_screen.h"

#include <QPointer>
#include <cstring>

#include "brimlo/brimlo_impl.h"
#include "message_kind.h"
#include "models/settings.h"
#include "money.h"
#include "write_failure.h"

namespace quilvo {

namespace {

constexpr std::int64_t kMicrosPerDay = 86'400'000'000;

std::int64_t midnightMicros(QDate day) {
  return brimlo::DateTime::local(day.year(), day.month(), day.day()).microsecondsSinceEpoch();
}

}  // namespace

SalesScreenState::SalesScreenState(QObject* parent) : SalesScreenState(brimlo::Brimlo(), LoadOptions{}, parent) {}

SalesScreenState::SalesScreenState(brimlo::BrimloImpl& root, QObject* parent)
    : SalesScreenState(root, LoadOptions{}, parent) {}

SalesScreenState::SalesScreenState(brimlo::BrimloImpl& root, LoadOptions options, QObject* parent)
    : QObject(parent), root_(root), options_(options) {
  if (!root_.isBoxOpen("settings")) root_.openBox<AppSettings>("settings");
  if (root_.isBoxOpen("sales")) {
    attach(root_.box<Sale>("sales"));
    return;
  }
  QPointer<SalesScreenState> self(this);
  root_.openBox<Sale>("sales").onComplete([self](const auto& opened) {
    if (self && !opened.hasError()) self->attach(opened.get());
  });
}

SalesScreenState::~SalesScreenState() = default;

void SalesScreenState::attach(std::shared_ptr<brimlo::BoxBaseImpl> box) {
  box_ = std::move(box);
  // Listening before reading the box: every change event from here on is a
  // change the index may not have seen. Applied once the index is adopted,
  // it is a no-op for a sale the walk read as it is now (SaleIndex::refresh).
  changes_.emplace(box_->watch().listen([this](const brimlo::BoxEvent& event) { onBoxChanged(event.key); }));
  if (box_->length() < options_.backgroundFrom) {
    index_ = SaleIndex(SaleIndex::salesOf(*box_));
    index_.adopt(SaleIndex::derive(*index_.base()));
    setTotals(index_.size() > 0, index_.totals());
    ready_ = true;
    emit readyChanged();
    _loadSales();
    return;
  }
  walk_ = std::make_unique<SaleWalk>(
      box_, options_.walkSlice, [this](SaleIndex::Sales sales) { startIndexing(std::move(sales)); },
      [this] { stopWalking(); });
  emit loadingChanged();
}

void SalesScreenState::startIndexing(SaleIndex::Sales sales) {
  walk_.reset();  // called from the walk, which touches nothing of itself after
  index_ = SaleIndex(std::move(sales));
  loader_ = std::make_unique<SaleIndexLoader>(
      index_.base(), options_.newestFirstShown,
      [this](std::vector<SaleIndex::Slot> newest, SaleTotals totals) { showNewest(std::move(newest), totals); },
      [this](SaleIndex::Columns columns, std::vector<SaleIndex::Slot> newestFirst) {
        finishLoading(std::move(columns), std::move(newestFirst));
      });
}

// The box was closed under the walk (a restore): this screen is on its way
// out and shows nothing more.
void SalesScreenState::stopWalking() {
  walk_.reset();
  emit loadingChanged();
}

void SalesScreenState::showNewest(std::vector<SaleIndex::Slot> newest, SaleTotals totals) {
  setTotals(index_.size() > 0, totals);
  ready_ = true;
  emit readyChanged();
  // Unfiltered: a search typed in the meantime waits for the whole index.
  if (order_ == Order::NewestFirst && query().keepsAll()) spareRows_ = model_.setRows(std::move(newest));
}

void SalesScreenState::finishLoading(SaleIndex::Columns columns, std::vector<SaleIndex::Slot> newestFirst) {
  index_.adopt(std::move(columns));
  // Called from the loader: it goes once this call has returned.
  SaleIndexLoader* done = loader_.release();
  done->setParent(this);
  done->deleteLater();
  emit loadingChanged();
  if (!usable()) return;
  const bool changed = syncIndex();
  setTotals(index_.size() > 0, index_.totals());
  if (!changed && order_ == Order::NewestFirst && query().keepsAll()) {
    ++shown_;
    spareRows_ = model_.setRows(std::move(newestFirst));
  } else {
    show(order_);
  }
  for (const QString& id : std::exchange(deletesPutOff_, {})) _deleteSale(id);
}

void SalesScreenState::onBoxChanged(const brimlo::BoxKey& key) {
  changedKeys_.push_back(key);
  if (syncPosted_) return;
  // One sync for every event queued by now: a batch of writes raises one
  // event per key, all of them ahead of this task.
  syncPosted_ = true;
  brimlo::EventLoop::current().post([self = QPointer<SalesScreenState>(this)] {
    if (!self) return;
    self->syncPosted_ = false;
    self->syncIndex();
  });
}

bool SalesScreenState::syncIndex() {
  if (changedKeys_.empty() || !index_.adopted() || !usable()) return false;
  if (!index_.refresh(*box_, std::exchange(changedKeys_, {}))) return false;
  setTotals(index_.size() > 0, index_.totals());
  return true;
}

void SalesScreenState::setTotals(bool hasSales, SaleTotals totals) {
  // Compare bit patterns so that a NaN total still counts as unchanged.
  if (hasSales == hasSales_ && std::memcmp(&totals.revenue, &totals_.revenue, sizeof(double)) == 0 &&
      std::memcmp(&totals.profit, &totals_.profit, sizeof(double)) == 0)
    return;
  hasSales_ = hasSales;
  totals_ = totals;
  emit totalsChanged();
}

QString SalesScreenState::totalRevenueText() const { return moneyText(totals_.revenue); }
QString SalesScreenState::totalProfitText() const { return moneyText(totals_.profit); }

void SalesScreenState::setSearchText(const QString& text) {
  if (text == searchText_) return;
  searchText_ = text;
  loweredSearch_ = searchText_.toLower().toStdString();
  emit searchTextChanged();
  if (usable()) show(Order::KeyOrder);
}

QString SalesScreenState::rangeText() const {
  if (!range_) return {};
  const auto shortDate = [](QDate d) {
    return QString::number(d.day()) + QLatin1Char('/') + QString::number(d.month());
  };
  return QStringLiteral("Filtrado: ") + shortDate(range_->first) + QStringLiteral(" - ") + shortDate(range_->last);
}

void SalesScreenState::setDateRange(QDate first, QDate last) {
  if (!first.isValid() || !last.isValid()) return;
  range_ = DayRange{first, last};
  emit rangeChanged();
  if (usable()) show(Order::KeyOrder);
}

void SalesScreenState::clearDateRange() {
  range_.reset();
  emit rangeChanged();
  if (usable()) show(Order::KeyOrder);
}

SaleQuery SalesScreenState::query() const {
  SaleQuery query;
  query.loweredSearch = loweredSearch_;
  if (range_) query.microsRange = {midnightMicros(range_->first), midnightMicros(range_->last) + kMicrosPerDay};
  return query;
}

// A load shows newest first; a re-filter keeps the box's key order: the
// oldest sale first.
void SalesScreenState::show(Order order) {
  order_ = order;
  ++shown_;
  if (!index_.adopted()) return;  // the end of the first load shows it
  syncIndex();
  auto rows = index_.select(order == Order::NewestFirst ? index_.newestFirst() : index_.inKeyOrder(), query(),
                            std::move(spareRows_));
  spareRows_ = model_.setRows(std::move(rows));
}

void SalesScreenState::_loadSales() {
  if (!usable()) return;  // closed by a restore: this screen is on its way out
  show(Order::NewestFirst);
  // A write made just before this load (the new-sale screen saves, then
  // closes) has its change event still queued, ahead of this check.
  brimlo::EventLoop::current().post([self = QPointer<SalesScreenState>(this), load = shown_] {
    if (self) self->checkAfterLoad(load);
  });
}

void SalesScreenState::checkAfterLoad(std::uint64_t load) {
  if (load == shown_ && usable() && syncIndex()) show(Order::NewestFirst);
}

void SalesScreenState::_deleteSale(const QString& id) {
  if (!usable()) return;
  if (loading()) {
    deletesPutOff_ << id;
    return;
  }
  syncIndex();
  const auto slot = index_.findById(id.toStdString());
  if (!slot) return;
  const brimlo::BoxKey key = index_.key(*slot);
  lastDeleted_ = DeletedSale{key, index_.stored(*slot).sale};
  // Not awaited: the box has dropped the entry from memory already, so the
  // load below no longer lists it. A failed write restores it in the box,
  // and its change event brings it back into the index.
  reportWriteFailure(box_->deleteKey(key), QStringLiteral("No se pudo eliminar la venta"));
  changedKeys_.push_back(key);
  _loadSales();
  emit messageRequested(QStringLiteral("Venta eliminada"), messageKindName(MessageKind::Alert));
  emit undoOffered();
}

void SalesScreenState::undoDelete() {
  if (!lastDeleted_ || !usable()) return;
  const DeletedSale deleted = *std::exchange(lastDeleted_, std::nullopt);
  // A new record with the same fields: the deleted one stays as the views
  // that still hold it saw it.
  const Sale& sale = *deleted.sale;
  auto restored = Sale::create(sale.items(), sale.date(), sale.id(), sale.comment());
  reportWriteFailure(box_->put(deleted.key, brimlo::Value(std::move(restored))),
                     QStringLiteral("No se pudo guardar la venta"));
  changedKeys_.push_back(deleted.key);
  _loadSales();
}

QVariant SalesScreenState::saleAt(int row) const {
  if (row < 0 || row >= model_.rowCount()) return {};
  const auto& sale = index_.stored(model_.slotAt(std::size_t(row))).sale;
  return recordToVariant(std::const_pointer_cast<Sale>(sale));
}

}  // namespace quilvo
