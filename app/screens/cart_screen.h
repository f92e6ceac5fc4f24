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
  Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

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
  /// A non-empty cart, and no save under way.
  bool canSave() const noexcept { return !cart_.empty() && !saving_; }
  /// A save was started and its write has not completed yet.
  bool saving() const noexcept { return saving_; }

  /// Units of `product` in the cart, 0 when it is not in it.
  std::int64_t quantityOf(const Product& product) const;
  const std::vector<std::pair<std::shared_ptr<Product>, std::int64_t>>& cart() const noexcept { return cart_; }

  /// One more unit of the product at `row`; a product not in the cart enters it last.
  Q_INVOKABLE void _increment(int row);
  /// One unit fewer; at 1 the product leaves the cart. Not in the cart: nothing.
  Q_INVOKABLE void _decrement(int row);
  /// Appends a Sale made of the cart, now, a new id and the trimmed comment to
  /// box "sales" and waits for the write without blocking: once it is stored,
  /// asks to close with "Venta guardada"; if it fails (the box has rolled the
  /// sale back), asks for "No se pudo guardar la venta: <reason>" on the red
  /// bar and keeps the cart and comment, so that pressing again retries. An
  /// empty cart, or a save under way, saves nothing.
  Q_INVOKABLE void _saveSale();

 signals:
  void commentChanged();
  void cartChanged();
  void savingChanged();
  /// A short note for the window's message bar; the screen stays.
  void messageRequested(const QString& text, const QString& kind);
  /// The screen is done: close it and show `message` in the window's message bar.
  void closeRequested(const QString& message);

 private:
  void reloadProducts();
  void setSaving(bool saving);

  std::shared_ptr<brimlo::BoxBaseImpl> productsBox_;
  std::shared_ptr<brimlo::BoxBaseImpl> salesBox_;
  std::unique_ptr<BoxChangeListener> listener_;
  ProductsModel products_;
  std::vector<std::pair<std::shared_ptr<Product>, std::int64_t>> cart_;
  QString comment_;
  bool saving_ = false;
};

}  // namespace quilvo
