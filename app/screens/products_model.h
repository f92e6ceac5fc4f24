#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "models/producto.h"

namespace quilvo {

/// Catalogue rows for a list view: name, price as money text and, when the
/// owner supplies one, a quantity per product (the new-sale screen's cart).
/// `setProducts` changes only the rows that differ (by record identity), so
/// a view keeps its scroll position when one product is added, edited or
/// removed.
class ProductsModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Owned by a screen state")
 public:
  enum Role {
    NameRole = Qt::UserRole + 1,
    PriceTextRole,
    QuantityRole,  ///< 0 when the owner gave no quantities
  };
  using QuantityOf = std::function<std::int64_t(const Product&)>;

  explicit ProductsModel(QuantityOf quantityOf = {}, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QHash<int, QByteArray> roleNames() const override;

  void setProducts(std::vector<std::shared_ptr<Product>> products);
  const std::vector<std::shared_ptr<Product>>& products() const noexcept { return products_; }
  /// The product at `row`, or nullptr.
  std::shared_ptr<Product> productAt(int row) const;
  /// The row of `product`, or -1.
  int rowOf(const Product& product) const;
  /// Tells views that the quantity of `product` changed.
  void quantityChanged(const Product& product);

 private:
  QuantityOf quantityOf_;
  std::vector<std::shared_ptr<Product>> products_;
};

/// The products of `box` in the box's order (values that are not products are skipped).
std::vector<std::shared_ptr<Product>> productsOf(const brimlo::BoxBaseImpl& box);

}  // namespace quilvo
