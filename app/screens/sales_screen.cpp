#include "sales_screen.h"

#include <QPointer>
#include <algorithm>
#include <cstring>

#include "brimlo_impl.h"
#include "models/settings.h"
#include "money.h"

namespace quilvo {

namespace {

constexpr std::int64_t kMicrosPerDay = 86'400'000'000;

std::int64_t midnightMicros(QDate day) {
  return brimlo::DateTime::local(day.year(), day.month(), day.day()).microsecondsSinceEpoch();
}

}  // namespace

SalesScreenState::SalesScreenState(QObject* parent) : SalesScreenState(brimlo::Brimlo(), parent) {}

SalesScreenState::SalesScreenState(brimlo::BrimloImpl& root, QObject* parent) : QObject(parent), root_(root) {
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
  listener_ = std::make_unique<BoxChangeListener>(box_, [this] { updateTotals(); });
  emit readyChanged();
  _loadSales();
}

QString SalesScreenState::totalRevenueText() const { return moneyText(totalRevenue_); }
QString SalesScreenState::totalProfitText() const { return moneyText(totalProfit_); }

void SalesScreenState::setSearchText(const QString& text) {
  if (text == searchText_) return;
  searchText_ = text;
  loweredSearch_ = searchText_.toLower().toStdString();
  emit searchTextChanged();
  refilter();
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
  refilter();
}

void SalesScreenState::clearDateRange() {
  range_.reset();
  emit rangeChanged();
  refilter();
}

std::vector<SaleEntryPtr> SalesScreenState::_filterSales(const std::vector<SaleEntryPtr>& sales,
                                                         std::string_view loweredSearch,
                                                         const std::optional<DayRange>& range) {
  std::int64_t from = 0, until = 0;
  if (range) {
    from = midnightMicros(range->first);
    until = midnightMicros(range->last) + kMicrosPerDay;
  }
  std::vector<SaleEntryPtr> kept;
  kept.reserve(sales.size());
  for (const auto& entry : sales) {
    if (!entry->matches(loweredSearch)) continue;
    if (range && (entry->dateMicros < from || entry->dateMicros >= until)) continue;
    kept.push_back(entry);
  }
  return kept;
}

void SalesScreenState::_loadSales() {
  if (!box_ || !box_->isOpen()) return;  // closed by a restore: this screen is on its way out
  const auto& inKeyOrder = index_.inKeyOrder(*box_);
  // Newest first, equal dates in key order. Sorting (date, position) pairs
  // keeps the comparisons in one flat array.
  std::vector<std::pair<std::int64_t, std::uint32_t>> order;
  order.reserve(inKeyOrder.size());
  for (std::size_t i = 0; i < inKeyOrder.size(); ++i) order.emplace_back(inKeyOrder[i]->dateMicros, std::uint32_t(i));
  std::sort(order.begin(), order.end(),
            [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
  std::vector<SaleEntryPtr> sorted;
  sorted.reserve(order.size());
  for (const auto& [date, position] : order) sorted.push_back(inKeyOrder[position]);
  model_.setSales(_filterSales(sorted, loweredSearch_, range_));
  updateTotals();
}

// Unlike a load, a re-filter keeps the box's key order: the oldest sale first.
void SalesScreenState::refilter() {
  if (!box_ || !box_->isOpen()) return;
  // The totals need no update: they follow the box's change events.
  model_.setSales(_filterSales(index_.inKeyOrder(*box_), loweredSearch_, range_));
}

SalesScreenState::Totals SalesScreenState::sumTotals(const std::vector<SaleEntryPtr>& sales) {
  Totals totals;
  for (const auto& entry : sales) {
    totals.revenue += entry->revenue;
    totals.profit += entry->profit;
  }
  return totals;
}

void SalesScreenState::updateTotals() {
  if (!box_ || !box_->isOpen()) return;
  const auto& all = index_.inKeyOrder(*box_);
  const Totals totals = sumTotals(all);
  const bool hasSales = !all.empty();
  // Compare bit patterns so that a NaN total still counts as unchanged.
  if (hasSales == hasSales_ && std::memcmp(&totals.revenue, &totalRevenue_, sizeof(double)) == 0 &&
      std::memcmp(&totals.profit, &totalProfit_, sizeof(double)) == 0)
    return;
  hasSales_ = hasSales;
  totalRevenue_ = totals.revenue;
  totalProfit_ = totals.profit;
  emit totalsChanged();
}

void SalesScreenState::_deleteSale(const QString& id) {
  if (!box_ || !box_->isOpen()) return;
  const std::string wanted = id.toStdString();
  std::optional<brimlo::BoxKey> found;
  for (const auto& entry : index_.inKeyOrder(*box_)) {
    if (entry->sale->id() == wanted) {
      found = entry->sale->key();
      break;
    }
  }
  if (!found) return;
  // Not awaited: the box has dropped the entry from memory already, so the
  // load below no longer lists it. A failed write restores it in the box.
  box_->deleteKey(*found);
  _loadSales();
  emit messageRequested(QStringLiteral("Venta eliminada"), QStringLiteral("error"));
}

QVariant SalesScreenState::saleAt(int row) const {
  const auto& shown = model_.sales();
  if (row < 0 || std::size_t(row) >= shown.size()) return {};
  return recordToVariant(std::const_pointer_cast<Sale>(shown[std::size_t(row)]->sale));
}

}  // namespace quilvo
