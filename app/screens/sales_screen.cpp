#include "sales_screen.h"

#include <QPointer>
#include <cstring>

#include "brimlo/brimlo_impl.h"
#include "message_kind.h"
#include "models/settings.h"
#include "money.h"
#include "screens/ledger/sale_index_loader.h"
#include "shop_boxes.h"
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
    : QObject(parent),
      ledger_(root, LiveSaleIndex::Options{options.backgroundFrom, options.walkSlice},
              ledgerIndexing(options.newestFirstShown), ledgerListener()) {
  ShopBoxes boxes(root);
  if (!boxes.settingsOpen()) boxes.openSettings();
  ledger_.start();
}

SalesScreenState::~SalesScreenState() = default;

// A big ledger's newest sales and totals show as soon as the worker has
// read the dates; its newest-first order comes with the columns.
LiveSaleIndex::Indexing SalesScreenState::ledgerIndexing(std::size_t newestFirstShown) {
  return {.now = [](const SaleIndex::Sales& sales) { return SaleIndex::derive(sales); },
          .inBackground =
              [this, newestFirstShown](std::shared_ptr<const SaleIndex::Sales> sales, auto done) {
                return std::make_unique<SaleIndexLoader>(
                    std::move(sales), newestFirstShown,
                    [this](std::vector<SaleIndex::Slot> newest, SaleTotals totals) {
                      showNewest(std::move(newest), totals);
                    },
                    [this, done](SaleIndex::Columns columns, std::vector<SaleIndex::Slot> newestFirst) {
                      workedOutNewestFirst_ = std::move(newestFirst);
                      done(std::move(columns));
                    });
              }};
}

LiveSaleIndex::Listener SalesScreenState::ledgerListener() {
  return {.indexed = [this](bool changedSince) { showIndexed(changedSince); },
          .loadingChanged = [this] { emit loadingChanged(); },
          .changed = [this](const LiveSaleIndex::Changes&) { showTotals(); }};
}

void SalesScreenState::showNewest(std::vector<SaleIndex::Slot> newest, SaleTotals totals) {
  setTotals(index().size() > 0, totals);
  ready_ = true;
  emit readyChanged();
  // Unfiltered: a search typed in the meantime waits for the whole index.
  if (order_ == Order::NewestFirst && query().keepsAll()) spareRows_ = model_.setRows(std::move(newest));
}

void SalesScreenState::showIndexed(bool changedSince) {
  showTotals();
  std::optional<std::vector<SaleIndex::Slot>> newestFirst = std::exchange(workedOutNewestFirst_, std::nullopt);
  if (!newestFirst) {  // a small ledger, indexed at once
    ready_ = true;
    emit readyChanged();
    _loadSales();
    return;
  }
  if (!changedSince && order_ == Order::NewestFirst && query().keepsAll()) {
    ++shown_;
    spareRows_ = model_.setRows(std::move(*newestFirst));
  } else {
    show(order_);
  }
  for (const QString& id : std::exchange(deletesPutOff_, {})) _deleteSale(id);
}

void SalesScreenState::showTotals() { setTotals(index().size() > 0, index().totals()); }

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
  if (!index().adopted()) return;  // the end of the first load shows it
  ledger_.sync();
  auto rows = index().select(order == Order::NewestFirst ? index().newestFirst() : index().inKeyOrder(), query(),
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
  if (load == shown_ && usable() && ledger_.sync()) show(Order::NewestFirst);
}

void SalesScreenState::_deleteSale(const QString& id) {
  if (!usable()) return;
  if (loading()) {
    deletesPutOff_ << id;
    return;
  }
  ledger_.sync();
  const auto slot = index().findById(id.toStdString());
  if (!slot) return;
  const brimlo::BoxKey key = index().key(*slot);
  lastDeleted_ = DeletedSale{key, index().stored(*slot).sale};
  // Not awaited: the box has dropped the entry from memory already, so the
  // load below no longer lists it. A failed write restores it in the box,
  // and its change event brings it back into the index.
  reportWriteFailure(ledger_.box().deleteKey(key), QStringLiteral("No se pudo eliminar la venta"));
  ledger_.noteWritten(key);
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
  reportWriteFailure(ledger_.box().put(deleted.key, brimlo::Value(std::move(restored))),
                     QStringLiteral("No se pudo guardar la venta"));
  ledger_.noteWritten(deleted.key);
  _loadSales();
}

QVariant SalesScreenState::saleAt(int row) const {
  if (row < 0 || row >= model_.rowCount()) return {};
  const auto& sale = index().stored(model_.slotAt(std::size_t(row))).sale;
  return recordToVariant(std::const_pointer_cast<Sale>(sale));
}

}  // namespace quilvo
