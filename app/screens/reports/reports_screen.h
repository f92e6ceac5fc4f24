#pragma once

#include <QtQml/qqmlregistration.h>

#include <QDate>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

#include "app_types.h"
#include "platform/platform.h"
#include "screens/export/document_export.h"
#include "screens/ledger/live_sale_index.h"
#include "screens/ledger/sale_index.h"
#include "screens/reports/report.h"

namespace brimlo {
class BrimloImpl;
}

namespace quilvo {

/// The state of the reports screen ("Informes"): the period chips, the six
/// summary cards, the chart "Ingresos y ganancias", the top ten products,
/// the weekday x hour grid and "Exportar informe". Lives on the UI thread.
///
/// The sales of box "sales" are summed once per local day and hour
/// (SalesByDay) and kept so from the box's change events: a sale added,
/// edited, deleted or restored shows at the next turn of the event loop,
/// and a chip costs a walk over the days of its period and of the previous
/// one, never over the sales. A big ledger is read from the box in slices
/// (SaleWalk) and summed on a worker thread; until then `ready` is false and
/// the report is empty.
///
/// The QML reads the properties below; money is in the money text, amounts
/// also as numbers for the bars' lengths. Lists:
///   cards: {name, value, change, trend (1 up, -1 down, 0 none)}
///   buckets: {label, title, revenue, profit, previousRevenue, revenueText,
///             profitText, previousRevenueText}
///   topProducts: {name, value (number of the order), valueText}
///   hourCells: 7 x 24, Monday at midnight first, by rows:
///             {weekday ("L"...), hour, revenue, revenueText, shade (0-1,
///             the cell's part of the busiest cell, 0 for NaN)}
class ReportsScreenState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(quilvo::Platform* platform READ platform WRITE setPlatform NOTIFY platformChanged)
  Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
  Q_PROPERTY(int period READ period WRITE setPeriod NOTIFY periodChanged)
  Q_PROPERTY(QStringList periodNames READ periodNames CONSTANT)
  Q_PROPERTY(QString firstIsoDay READ firstIsoDay NOTIFY reportChanged)
  Q_PROPERTY(QString lastIsoDay READ lastIsoDay NOTIFY reportChanged)
  Q_PROPERTY(QString previousFirstIsoDay READ previousFirstIsoDay NOTIFY reportChanged)
  Q_PROPERTY(QString previousLastIsoDay READ previousLastIsoDay NOTIFY reportChanged)
  Q_PROPERTY(bool hasSales READ hasSales NOTIFY reportChanged)
  Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
  Q_PROPERTY(QVariantList cards READ cards NOTIFY reportChanged)
  Q_PROPERTY(QString bucketUnit READ bucketUnit NOTIFY reportChanged)
  Q_PROPERTY(QVariantList buckets READ buckets NOTIFY reportChanged)
  Q_PROPERTY(QString chartDescription READ chartDescription NOTIFY reportChanged)
  Q_PROPERTY(int topOrder READ topOrder WRITE setTopOrder NOTIFY topOrderChanged)
  Q_PROPERTY(QStringList topOrderNames READ topOrderNames CONSTANT)
  Q_PROPERTY(QVariantList topProducts READ topProducts NOTIFY topProductsChanged)
  Q_PROPERTY(QString topProductsDescription READ topProductsDescription NOTIFY topProductsChanged)
  Q_PROPERTY(QStringList weekdayInitials READ weekdayInitials CONSTANT)
  Q_PROPERTY(QVariantList hourCells READ hourCells NOTIFY reportChanged)
  Q_PROPERTY(QString busiestHourText READ busiestHourText NOTIFY reportChanged)
  Q_PROPERTY(QString hourGridDescription READ hourGridDescription NOTIFY reportChanged)
  Q_PROPERTY(QString exportFileName READ exportFileName NOTIFY reportChanged)
  Q_PROPERTY(bool exporting READ exporting NOTIFY exportingChanged)

 public:
  /// The chips, in PeriodChoice order.
  enum Period { Today, Last7Days, Last30Days, ThisMonth, ThisYear, All, Custom };
  Q_ENUM(Period)
  /// The top-ten switch, in ProductOrder order.
  enum TopOrder { ByRevenue, ByProfit, ByUnits };
  Q_ENUM(TopOrder)

  static constexpr char kShareText[] = "Informe de ventas";
  static constexpr char kDoneMessage[] = "Informe exportado exitosamente";

  struct Options {
    /// From this many sales on, the box is read in slices and summed on a
    /// worker thread (see LiveSaleIndex::Options).
    std::size_t backgroundFrom = 20'000;
    std::size_t walkSlice = 8'192;
    /// Today's local day; read at each change of period or of the sales.
    std::function<QDate()> today = [] { return QDate::currentDate(); };
  };

  /// On the program's store root; the platform is set from QML.
  explicit ReportsScreenState(QObject* parent = nullptr);
  /// On `root` (and `platform`, for the export), which must outlive the
  /// screen. Takes the open box "sales", opening it first when needed.
  ReportsScreenState(brimlo::BrimloImpl& root, Platform* platform, QObject* parent = nullptr);
  ReportsScreenState(brimlo::BrimloImpl& root, Platform* platform, Options options, QObject* parent = nullptr);
  /// Waits for a worker still summing.
  ~ReportsScreenState() override;

  Platform* platform() const { return platform_; }
  void setPlatform(Platform* platform);
  bool ready() const noexcept { return ready_; }
  int period() const noexcept { return int(choice_); }
  /// One of Period; Custom keeps the days last picked (today before any).
  void setPeriod(int period);
  static QStringList periodNames() { return periodChoiceNames(); }
  QString firstIsoDay() const;
  QString lastIsoDay() const;
  QString previousFirstIsoDay() const;
  QString previousLastIsoDay() const;
  bool hasSales() const { return !report_.empty(); }
  static QString emptyText();
  const QVariantList& cards() const noexcept { return cards_; }
  QString bucketUnit() const;
  const QVariantList& buckets() const noexcept { return buckets_; }
  QString chartDescription() const;
  int topOrder() const noexcept { return int(topOrder_); }
  void setTopOrder(int order);
  static QStringList topOrderNames();
  const QVariantList& topProducts() const noexcept { return topProducts_; }
  QString topProductsDescription() const;
  static QStringList weekdayInitials();
  const QVariantList& hourCells() const noexcept { return hourCells_; }
  QString busiestHourText() const;
  QString hourGridDescription() const;
  QString exportFileName() const;
  bool exporting() const noexcept { return export_.running(); }

  /// The report shown now.
  const Report& report() const noexcept { return report_; }

  /// "Personalizado" on the days `first` to `last` ("yyyy-MM-dd", as the
  /// range picker gives them).
  Q_INVOKABLE void setCustomRangeDays(const QString& first, const QString& last);
  void setCustomRange(QDate first, QDate last);
  /// Writes exportFileName() with the report shown (reportCsv, the top ten
  /// of the switch's order) to the documents directory, shares it with
  /// "Informe de ventas" and asks for "Informe exportado exitosamente"; the
  /// flow and its failures are DocumentExport's. Without a platform, or while
  /// an export runs: nothing.
  Q_INVOKABLE void _exportReport();

 signals:
  void platformChanged();
  void readyChanged();
  void periodChanged();
  void reportChanged();
  void topOrderChanged();
  void topProductsChanged();
  void exportingChanged();
  /// A short result for the window's message bar; `kind` as MyApp.showMessage takes it.
  void messageRequested(const QString& text, const QString& kind);

 private:
  LiveSaleIndex::Indexing ledgerIndexing();
  LiveSaleIndex::Listener ledgerListener();
  /// Brings the sums in line with a change of the index.
  void applyChanges(const LiveSaleIndex::Changes& changes);
  void rebuild();
  void showTopProducts();

  Platform* platform_ = nullptr;
  Options options_;
  SalesByDay byDay_;
  // The slots of the sales; no newest-first order nor search texts. Last of
  // the sums' members: it stops its worker before they go.
  LiveSaleIndex ledger_;
  bool ready_ = false;
  PeriodChoice choice_ = PeriodChoice::Last30Days;
  DaySpan custom_;
  ProductOrder topOrder_ = ProductOrder::Revenue;
  Report report_;
  QVariantList cards_;
  QVariantList buckets_;
  QVariantList topProducts_;
  QVariantList hourCells_;
  DocumentExport export_;
};

}  // namespace quilvo
