#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "box_change_listener.h"
#include "products_model.h"

namespace brimlo {
class BrimloImpl;
class BoxBaseImpl;
}  // namespace brimlo

namespace quilvo {

/// The state of the new-sale screen: the catalogue with the quantity picked
/// of each product (the cart), and the comment. The cart is keyed by the
/// stored Product record itself, keeps the order in which products were
/// first picked and never holds a quantity below 1.
class CartScreenState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(ProductsModel* products READ products CONSTANT)
  Q_PROPERTY(QString comment READ comment WRITE setComment NOTIFY commentChanged)
  Q_PROPERTY(bool canSave READ canSave NOTIFY cartChanged)

 public:
  /// On the program's store root.
  explicit CartScreenState(QObject* parent = nullptr);
  /// Takes the open boxes "products" and "sales" of `root`. When one is not
  /// open the state stays inert (no products, nothing can be saved) and the
  /// store root's error is printed.
  explicit CartScreenState(brimlo::BrimloImpl& root, QObject* parent = nullptr);
  ~CartScreenState() override;

  ProductsModel* products() noexcept { return &products_; }
  const QString& comment() const noexcept { return comment_; }
  void setComment(const QString& comment);
  bool canSave() const noexcept { return !cart_.empty(); }

  /// Units of `product` in the cart, 0 when it is not in it.
  std::int64_t quantityOf(const Product& product) const;
  const std::vector<std::pair<std::shared_ptr<Product>, std::int64_t>>& cart() const noexcept { return cart_; }

  /// One more unit of the product at `row`; a product not in the cart enters it last.
  Q_INVOKABLE void _increment(int row);
  /// One unit fewer; at 1 the product leaves the cart. Not in the cart: nothing.
  Q_INVOKABLE void _decrement(int row);
  /// Appends a Sale made of the cart, now, a new id and the trimmed comment to
  /// box "sales" (not awaited), then asks to close with "Venta guardada".
  /// An empty cart saves nothing.
  Q_INVOKABLE void _saveSale();

 signals:
  void commentChanged();
  void cartChanged();
  /// The screen is done: close it and show `message` in the window's message bar.
  void closeRequested(const QString& message);

 private:
  void reloadProducts();

  std::shared_ptr<brimlo::BoxBaseImpl> productsBox_;
  std::shared_ptr<brimlo::BoxBaseImpl> salesBox_;
  std::unique_ptr<BoxChangeListener> listener_;
  ProductsModel products_;
  std::vector<std::pair<std::shared_ptr<Product>, std::int64_t>> cart_;
  QString comment_;
};

}  // namespace quilvo
