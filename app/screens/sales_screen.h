#pragma once

#include <QtQml/qqmlregistration.h>

#include <QDate>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "app_types.h"
#include "box_change_listener.h"
#include "calendar_selection.h"
#include "sale_index.h"
#include "sales_list_model.h"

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
class SalesScreenState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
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
  /// On the program's store root.
  explicit SalesScreenState(QObject* parent = nullptr);
  /// On `root`, which must outlive the screen. Takes the open box "sales"
  /// (opening it first when it is not open) and loads; opens box "settings"
  /// when it is not open yet.
  explicit SalesScreenState(brimlo::BrimloImpl& root, QObject* parent = nullptr);
  ~SalesScreenState() override;

  bool ready() const noexcept { return box_ != nullptr; }
  bool hasSales() const noexcept { return hasSales_; }
  double totalRevenue() const noexcept { return totalRevenue_; }
  double totalProfit() const noexcept { return totalProfit_; }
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
  /// for the write), loads and asks for "Venta eliminada". No such sale: nothing.
  Q_INVOKABLE void _deleteSale(const QString& id);
  /// The shown sale at `row` as a record variant (the edit route's argument
  /// "sale"), or an invalid variant.
  Q_INVOKABLE QVariant saleAt(int row) const;

  struct Totals {
    double revenue = 0;
    double profit = 0;
  };
  /// Revenue and profit summed over `sales` in their order, from 0.
  static Totals sumTotals(const std::vector<SaleEntryPtr>& sales);

  /// Keeps the sales of `sales` (in their order) that match `loweredSearch`
  /// and, when set, fall within `range`.
  static std::vector<SaleEntryPtr> _filterSales(const std::vector<SaleEntryPtr>& sales, std::string_view loweredSearch,
                                                const std::optional<DayRange>& range);

 signals:
  void readyChanged();
  void totalsChanged();
  void searchTextChanged();
  void rangeChanged();
  /// A short result for the window's message bar; `kind` as MyApp.showMessage takes it.
  void messageRequested(const QString& text, const QString& kind);

 private:
  void attach(std::shared_ptr<brimlo::BoxBaseImpl> box);
  void refilter();
  void updateTotals();

  brimlo::BrimloImpl& root_;
  std::shared_ptr<brimlo::BoxBaseImpl> box_;
  std::unique_ptr<BoxChangeListener> listener_;
  SaleIndex index_;
  SalesListModel model_;
  QString searchText_;
  std::string loweredSearch_;
  std::optional<DayRange> range_;
  bool hasSales_ = false;
  double totalRevenue_ = 0;
  double totalProfit_ = 0;
};

}  // namespace quilvo
