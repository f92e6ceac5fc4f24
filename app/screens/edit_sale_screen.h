#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app_types.h"
#include "brimlo/util/async.h"
#include "models/producto.h"
#include "models/sale.h"

namespace brimlo {
class BrimloImpl;
class BoxBaseImpl;
}  // namespace brimlo

namespace quilvo {

/// The lines of the sale being edited, for the line cards: name and quantity.
class EditableItemsModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Owned by EditSaleScreenState")
 public:
  enum Role { NameRole = Qt::UserRole + 1, QuantityRole };
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QHash<int, QByteArray> roleNames() const override;

  const std::vector<SaleItem>& items() const noexcept { return items_; }
  void reset(std::vector<SaleItem> items);
  void setQuantity(int row, std::int64_t quantity);
  void remove(int row);
  void append(SaleItem item);

 private:
  std::vector<SaleItem> items_;
};

/// The state of the edit-sale screen (route "/edit_sale"): a working copy of
/// one stored sale (its lines, day and comment) that touches box "sales" only
/// on save or delete. The sale comes in the route's argument {"sale": record},
/// read once. Stored records are never changed: saving builds a new Sale with
/// the same `id` and puts it under the stored sale's key, which keeps its
/// place in the box's order. Lives on the UI thread.
class EditSaleScreenState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantMap routeArguments READ routeArguments WRITE setRouteArguments NOTIFY saleChanged)
  Q_PROPERTY(bool ready READ ready NOTIFY saleChanged)
  Q_PROPERTY(EditableItemsModel* items READ items CONSTANT)
  Q_PROPERTY(bool hasItems READ hasItems NOTIFY itemsChanged)
  Q_PROPERTY(QString totalRevenueText READ totalRevenueText NOTIFY itemsChanged)
  Q_PROPERTY(QString totalProfitText READ totalProfitText NOTIFY itemsChanged)
  Q_PROPERTY(QString saleDayText READ saleDayText NOTIFY saleDateChanged)
  Q_PROPERTY(QString firstPickableDay READ firstPickableDay CONSTANT)
  Q_PROPERTY(QString comment READ comment WRITE setComment NOTIFY commentChanged)
  Q_PROPERTY(QStringList productChoices READ productChoices NOTIFY productChoicesChanged)
  Q_PROPERTY(int dialogProductIndex READ dialogProductIndex WRITE setDialogProductIndex NOTIFY dialogChanged)
  Q_PROPERTY(int dialogQuantity READ dialogQuantity NOTIFY dialogChanged)
  Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

 public:
  /// On the program's store root.
  explicit EditSaleScreenState(QObject* parent = nullptr);
  /// Takes the open boxes "products" and "sales" of `root`, which must
  /// outlive the state. When one is not open the state stays inert and the
  /// store root's error is printed.
  explicit EditSaleScreenState(brimlo::BrimloImpl& root, QObject* parent = nullptr);
  ~EditSaleScreenState() override;

  const QVariantMap& routeArguments() const noexcept { return routeArguments_; }
  /// Reads the sale under "sale" the first time; later calls change nothing.
  void setRouteArguments(const QVariantMap& arguments);
  bool ready() const noexcept { return actualSale_ != nullptr; }

  EditableItemsModel* items() noexcept { return &items_; }
  const std::vector<SaleItem>& editableItems() const noexcept { return items_.items(); }
  bool hasItems() const noexcept { return !items_.items().empty(); }
  double totalRevenue() const;
  double totalProfit() const;
  QString totalRevenueText() const;
  QString totalProfitText() const;
  const brimlo::DateTime& saleDate() const noexcept { return saleDate_; }
  /// The local day of the sale's date as yyyy-MM-dd ("2024-03-05").
  QString saleDayText() const;
  /// The day picker offers days from here up to today.
  static QString firstPickableDay() { return QStringLiteral("2020-01-01"); }
  const QString& comment() const noexcept { return comment_; }
  void setComment(const QString& comment);

  /// A save or delete was started and its write has not completed yet.
  bool saving() const noexcept { return saving_; }

  QStringList productChoices() const;
  int dialogProductIndex() const noexcept { return dialogProductIndex_; }
  void setDialogProductIndex(int index);
  int dialogQuantity() const noexcept { return int(dialogQuantity_); }

  Q_INVOKABLE void _incrementQuantity(int index);
  /// At quantity 1 nothing happens: the line stays.
  Q_INVOKABLE void _decrementQuantity(int index);
  Q_INVOKABLE void _removeItem(int index);
  /// Reads the catalogue as it is now. Empty: asks for "No hay productos
  /// disponibles". Otherwise resets the dialog (first product, quantity 1)
  /// and asks for the add-product dialog.
  Q_INVOKABLE void _addNewItem();
  Q_INVOKABLE void dialogIncrement();
  /// Not below 1.
  Q_INVOKABLE void dialogDecrement();
  /// Appends a line of the dialog's product (its current name, price, and
  /// cost or 0) with the dialog's quantity; never merged with another line.
  Q_INVOKABLE void addDialogProduct();
  /// The day picked for "Fecha:" (yyyy-MM-dd). The same instant as the sale's
  /// date (a sale at exactly midnight of that day) changes nothing; otherwise
  /// the date becomes that day at the sale's hour, minute and second, local
  /// time, without fraction of a second.
  Q_INVOKABLE void _selectDay(const QString& isoDay);
  /// No lines: asks for "La venta debe tener al menos un producto" and stores
  /// nothing. Otherwise puts the new sale under the stored sale's key and
  /// waits for the write without blocking: stored, it asks to close with
  /// "Venta actualizada"; failed (the box keeps the sale as it was), it asks
  /// for "No se pudo guardar la venta: <reason>" and the screen stays with
  /// its working copy. Ignored while a write is under way.
  Q_INVOKABLE void _saveSale();
  /// After the confirmation: deletes the stored sale's key and waits the same
  /// way: "Venta eliminada" and close, or "No se pudo eliminar la venta:
  /// <reason>" and stay.
  Q_INVOKABLE void confirmDelete();

 signals:
  void saleChanged();
  void itemsChanged();
  void saleDateChanged();
  void commentChanged();
  void productChoicesChanged();
  void dialogChanged();
  void savingChanged();
  void addDialogRequested();
  /// A short note for the window's message bar; the screen stays.
  void messageRequested(const QString& text, const QString& kind);
  /// The screen is done: close it and show `message` in the window's message bar.
  void closeRequested(const QString& message);

 private:
  void itemsWereChanged();
  /// Waits for `write`: closes with `doneMessage`, or reports `whatFailed`.
  void finishWrite(const brimlo::Future<void>& write, QString doneMessage, QString whatFailed);
  void setSaving(bool saving);

  std::shared_ptr<brimlo::BoxBaseImpl> productsBox_;
  std::shared_ptr<brimlo::BoxBaseImpl> salesBox_;
  QVariantMap routeArguments_;
  std::shared_ptr<Sale> actualSale_;
  std::optional<brimlo::BoxKey> saleKey_;
  std::string saleId_;
  brimlo::DateTime saleDate_;
  EditableItemsModel items_;
  QString comment_;
  std::vector<std::shared_ptr<Product>> dialogProducts_;
  int dialogProductIndex_ = 0;
  std::int64_t dialogQuantity_ = 1;
  bool saving_ = false;
};

}  // namespace quilvo
