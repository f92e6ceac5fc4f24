#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

#include "app_types.h"
#include "box_change_listener.h"
#include "products_model.h"

namespace quilvo {

/// The number typed into the product dialog's price or cost field: white
/// space around it ignored, a point as decimal separator, an optional sign
/// and exponent. Anything else (a decimal comma, an empty field, words such
/// as NaN or Infinity, a value too large for a double) gives 0, so the
/// catalogue only ever holds finite amounts.
double parseAmount(const QString& text);

/// The text a stored amount starts with in the product dialog: the shortest
/// decimal that reads back as the same number, ".0" on whole numbers.
QString amountFieldText(double amount);

/// The state of the product list: the catalogue of the products box given by
/// the route, and the product dialog (add or edit in place). Every write is
/// started and not awaited; the list follows the box's change events. A write
/// that fails shows "No se pudo guardar el producto: <reason>" (or "No se pudo
/// eliminar el producto: <reason>") on the window's red bar, and the box's
/// rollback puts the list back.
class ProductListScreenState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  /// The open box "products" (a BoxPtr), given by the route.
  Q_PROPERTY(QVariant productsBox READ productsBox WRITE setProductsBox NOTIFY productsBoxChanged)
  Q_PROPERTY(ProductsModel* products READ products CONSTANT)
  Q_PROPERTY(bool empty READ empty NOTIFY emptyChanged)
  Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY dialogChanged)
  Q_PROPERTY(QString dialogActionText READ dialogActionText NOTIFY dialogChanged)
  Q_PROPERTY(QString dialogName READ dialogName NOTIFY dialogChanged)
  Q_PROPERTY(QString dialogPrice READ dialogPrice NOTIFY dialogChanged)
  Q_PROPERTY(QString dialogCost READ dialogCost NOTIFY dialogChanged)

 public:
  explicit ProductListScreenState(QObject* parent = nullptr);
  ~ProductListScreenState() override;

  QVariant productsBox() const;
  void setProductsBox(const QVariant& box);
  /// The same for C++ callers.
  void setBox(std::shared_ptr<brimlo::BoxBaseImpl> box);

  ProductsModel* products() noexcept { return &products_; }
  bool empty() const noexcept { return products_.rowCount() == 0; }

  const QString& dialogTitle() const noexcept { return dialogTitle_; }
  const QString& dialogActionText() const noexcept { return dialogActionText_; }
  const QString& dialogName() const noexcept { return dialogName_; }
  const QString& dialogPrice() const noexcept { return dialogPrice_; }
  const QString& dialogCost() const noexcept { return dialogCost_; }

  /// Prepares the product dialog: for a new product with `index` -1, else for
  /// editing the product at position `index`; then asks the view to open it.
  Q_INVOKABLE void _addOrEditProduct(int index = -1);
  /// The dialog's action button: stores a new product with the parsed
  /// fields, or the edited one at the position the dialog was opened for.
  Q_INVOKABLE void submitProductDialog(const QString& name, const QString& price, const QString& cost);
  /// Deletes the product at `row` through the record itself, without asking.
  Q_INVOKABLE void _deleteProduct(int row);

 signals:
  void productsBoxChanged();
  void emptyChanged();
  void dialogChanged();
  /// The view opens the dialog with the dialog texts above.
  void dialogRequested();

 private:
  void reload();

  std::shared_ptr<brimlo::BoxBaseImpl> box_;
  std::unique_ptr<BoxChangeListener> listener_;
  ProductsModel products_;
  int editingIndex_ = -1;
  QString dialogTitle_, dialogActionText_, dialogName_, dialogPrice_, dialogCost_;
};

}  // namespace quilvo
