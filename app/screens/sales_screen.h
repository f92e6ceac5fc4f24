#pragma once

#include <QtQml/qqmlregistration.h>

#include <QDate>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "app_types.h"
#include "calendar_selection.h"
#include "sales_list_model.h"
#include "screens/ledger/live_sale_index.h"
#include "screens/ledger/sale_index.h"

namespace brimlo {
class BrimloImpl;
}

namespace quilvo {

/// The date filter of the sales screen: whole days, first and last included.
struct DayRange {
  QDate first;
  QDate last;
};

/// The state of the home screen: the shown sales (newest first after a
/// load, box order after a re-filter), the search text, the date range and
/// the totals over every sale of box "sales". Lives on the UI thread; the
/// view reads `sales` and the text properties and calls the invokables.
///
/// The screen reads a LiveSaleIndex of the box, totals included; a load or
/// a re-filter is one pass over it. Of a big ledger the newest sales and the
/// totals show as soon as the dates are read, the rest once the index is
/// complete; until then `loading` holds, loads and re-filters wait for it
/// and deletions are put off.
class SalesScreenState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  Q_PROPERTY(bool hasSales READ hasSales NOTIFY totalsChanged)
  Q_PROPERTY(double totalRevenue READ totalRevenue NOTIFY totalsChanged)
  Q_PROPERTY(double totalProfit READ totalProfit NOTIFY totalsChanged)
  Q_PROPERTY(QString totalRevenueText READ totalRevenueText NOTIFY totalsChanged)
  Q_PROPERTY(QString totalProfitText READ totalProfitText NOTIFY totalsChanged)
  Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
  Q_PROPERTY(bool rangeSet READ rangeSet NOTIFY rangeChanged)
  Q_PROPERTY(QDate rangeStart READ rangeStart NOTIFY rangeChanged)
  Q_PROPERTY(QDate rangeEnd READ rangeEnd NOTIFY rangeChanged)
  Q_PROPERTY(QString rangeText READ rangeText NOTIFY rangeChanged)
  Q_PROPERTY(QString firstPickableDay READ firstPickableIsoDay CONSTANT)
  Q_PROPERTY(SalesListModel* sales READ sales CONSTANT)

 public:
  /// How a ledger is loaded.
  struct LoadOptions {
    /// From this many sales on, the box is read in slices and the index is
    /// worked out on a worker thread (SaleIndexLoader).
    std::size_t backgroundFrom = LiveSaleIndex::Options{}.backgroundFrom;
    /// How many of the newest sales show before the index is complete.
    std::size_t newestFirstShown = 60;
    /// How many entries of a big ledger's box one turn of the event loop
    /// reads (see LiveSaleIndex::Options).
    std::size_t walkSlice = LiveSaleIndex::Options{}.walkSlice;
  };

  /// On the program's store root.
  explicit SalesScreenState(QObject* parent = nullptr);
  /// On `root`, which must outlive the screen. Takes the open box "sales"
  /// (opening it first when it is not open) and loads; opens box "settings"
  /// when it is not open yet.
  explicit SalesScreenState(brimlo::BrimloImpl& root, QObject* parent = nullptr);
  SalesScreenState(brimlo::BrimloImpl& root, LoadOptions options, QObject* parent = nullptr);
  /// Waits for a worker still indexing (see LiveSaleIndex).
  ~SalesScreenState() override;

  /// The totals are known (and, when there are sales, the newest are shown).
  bool ready() const noexcept { return ready_; }
  /// The first load of a big ledger is still running.
  bool loading() const noexcept { return ledger_.loading(); }
  bool hasSales() const noexcept { return hasSales_; }
  double totalRevenue() const noexcept { return totals_.revenue; }
  double totalProfit() const noexcept { return totals_.profit; }
  QString totalRevenueText() const;
  QString totalProfitText() const;
  const QString& searchText() const noexcept { return searchText_; }
  /// Sets the search text and re-filters.
  void setSearchText(const QString& text);
  bool rangeSet() const noexcept { return range_.has_value(); }
  QDate rangeStart() const { return range_ ? range_->first : QDate(); }
  QDate rangeEnd() const { return range_ ? range_->last : QDate(); }
  /// "Filtrado: 1/3 - 15/3" while a range is set, else "".
  QString rangeText() const;
  /// The date-range picker offers days from here up to now.
  static QDate firstPickableDay() { return QDate(2023, 1, 1); }
  static QString firstPickableIsoDay() { return isoDayText(firstPickableDay()); }
  SalesListModel* sales() noexcept { return &model_; }

  /// Load: all sales in key order, sorted newest first, then filtered.
  Q_INVOKABLE void _loadSales();
  /// Sets the range to the whole days `first` to `last` and re-filters.
  Q_INVOKABLE void setDateRange(QDate first, QDate last);
  /// setDateRange for QML, with the days as "yyyy-MM-dd" texts: a JavaScript
  /// Date would carry an instant, not a calendar day.
  Q_INVOKABLE void setDateRangeDays(const QString& first, const QString& last) {
    setDateRange(dayFromIsoText(first), dayFromIsoText(last));
  }
  /// Forgets the range and re-filters.
  Q_INVOKABLE void clearDateRange();
  /// Deletes the first sale in key order whose id is `id` (without waiting
  /// for the write), loads and asks for "Venta eliminada" on a red "alert"
  /// bar, then offers to undo it (undoOffered). No such sale: nothing. A
  /// write that fails afterwards shows "No se pudo eliminar la venta:
  /// <reason>" on the window's red bar; the box's rollback brings the sale
  /// back into the list and the totals.
  Q_INVOKABLE void _deleteSale(const QString& id);
  /// Undoes the newest deletion: puts the same sale (id, date, lines,
  /// comment) back under its old key, so it takes its old place in the box's
  /// order, and loads. A failed put shows "No se pudo guardar la venta:
  /// <reason>". Once only; nothing to undo: nothing. The view offers it only
  /// while the deletion's bar shows; after that the deletion stands.
  Q_INVOKABLE void undoDelete();
  /// The shown sale at `row` as a record variant (the edit route's argument
  /// "sale"), or an invalid variant.
  Q_INVOKABLE QVariant saleAt(int row) const;

  /// The filter of the current search text and date range.
  SaleQuery query() const;

 signals:
  void readyChanged();
  void loadingChanged();
  void totalsChanged();
  void searchTextChanged();
  void rangeChanged();
  /// A short result for the window's message bar; `kind` as MyApp.showMessage takes it.
  void messageRequested(const QString& text, const QString& kind);
  /// Right after the deletion's message: the message may carry "Deshacer",
  /// which calls undoDelete().
  void undoOffered();

 private:
  struct DeletedSale {
    brimlo::BoxKey key;
    std::shared_ptr<const Sale> sale;
  };

  enum class Order { NewestFirst, KeyOrder };

  LiveSaleIndex::Indexing ledgerIndexing(std::size_t newestFirstShown);
  LiveSaleIndex::Listener ledgerListener();
  void showIndexed(bool changedSince);
  void showNewest(std::vector<SaleIndex::Slot> newest, SaleTotals totals);
  void show(Order order);
  void checkAfterLoad(std::uint64_t load);
  void showTotals();
  void setTotals(bool hasSales, SaleTotals totals);
  bool usable() const { return ledger_.usable(); }
  const SaleIndex& index() const noexcept { return ledger_.index(); }

  LiveSaleIndex ledger_;
  SalesListModel model_{ledger_.index()};
  // The worker's newest-first order of a big ledger, until it is shown.
  std::optional<std::vector<SaleIndex::Slot>> workedOutNewestFirst_;
  std::vector<SaleIndex::Slot> spareRows_;  // memory for the next rows, see SaleIndex::select
  std::uint64_t shown_ = 0;                 // counts the list's loads and re-filters
  Order order_ = Order::NewestFirst;
  QStringList deletesPutOff_;
  std::optional<DeletedSale> lastDeleted_;
  QString searchText_;
  std::string loweredSearch_;
  std::optional<DayRange> range_;
  bool ready_ = false;
  bool hasSales_ = false;
  SaleTotals totals_;
};

}  // namespace quilvo
