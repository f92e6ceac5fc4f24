/*
 * Serves a vector of shared product records to Qt views and updates it by difference instead of by
 * reset. setProducts compares the new vector with the shown one by pointer, sets aside the common
 * head and tail, and announces changes for the middle alone. data() reads the same vector and
 * calls the quantity callback on each request, storing no quantity, so a changed quantity has to
 * be announced through quantityChanged. productsOf extracts such a vector from a box.
 */
#include "products_model.h"

#include "brimlo/box/box_base_impl.h"
#include "money.h"

namespace quilvo {

ProductsModel::ProductsModel(QuantityOf quantityOf, QObject* parent)
    : QAbstractListModel(parent), quantityOf_(std::move(quantityOf)) {}

int ProductsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(products_.size()); }

QVariant ProductsModel::data(const QModelIndex& index, int role) const {
  // Also rejects rows out of range, which the unchecked vector access below depends on.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
  const Product& product = *products_[std::size_t(index.row())];
  switch (role) {
    case NameRole:
      return QString::fromStdString(product.name());
    case PriceTextRole:
      return moneyText(product.price());
    case QuantityRole:
      // Calling an empty std::function would throw, hence the test before the call.
      return qint64(quantityOf_ ? quantityOf_(product) : 0);
    default:
      return {};
  }
}

QHash<int, QByteArray> ProductsModel::roleNames() const {
  return {{NameRole, "name"}, {PriceTextRole, "priceText"}, {QuantityRole, "quantity"}};
}

void ProductsModel::setProducts(std::vector<std::shared_ptr<Product>> next) {
  // Rows equal at both ends stay; the differing middle is changed in place
  // where both lists have rows, then removed or inserted.
  const std::size_t oldSize = products_.size(), newSize = next.size();
  std::size_t head = 0;
  while (head < oldSize && head < newSize && products_[head] == next[head]) ++head;
  std::size_t tail = 0;
  // Subtracting head keeps a row from being counted at both ends. From [A, A] to [A], head is 1
  // and tail must stay 0, which leaves one row to remove.
  while (tail < oldSize - head && tail < newSize - head && products_[oldSize - 1 - tail] == next[newSize - 1 - tail])
    ++tail;
  const std::size_t oldMiddle = oldSize - head - tail, newMiddle = newSize - head - tail;
  // From [A, B, C] to [A, X, Y, C], head and tail are 1, the middles 1 and 2, and replaced is 1:
  // row 2 is inserted for Y, then row 1 changes from B to X.
  const std::size_t replaced = std::min(oldMiddle, newMiddle);

  if (oldMiddle > newMiddle) {
    // Qt takes the last row as included, hence the -1, while erase takes an end one past it. The
    // vector may change only between the begin and end calls.
    beginRemoveRows({}, int(head + replaced), int(head + oldMiddle - 1));
    products_.erase(products_.begin() + std::ptrdiff_t(head + replaced),
                    products_.begin() + std::ptrdiff_t(head + oldMiddle));
    endRemoveRows();
  } else if (newMiddle > oldMiddle) {
    beginInsertRows({}, int(head + replaced), int(head + newMiddle - 1));
    products_.insert(products_.begin() + std::ptrdiff_t(head + replaced),
                     next.begin() + std::ptrdiff_t(head + replaced), next.begin() + std::ptrdiff_t(head + newMiddle));
    endInsertRows();
  }
  if (replaced > 0) {
    std::copy(next.begin() + std::ptrdiff_t(head), next.begin() + std::ptrdiff_t(head + replaced),
              products_.begin() + std::ptrdiff_t(head));
    // No role list is given, so views treat all roles of these rows as changed.
    emit dataChanged(index(int(head)), index(int(head + replaced - 1)));
  }
}

std::shared_ptr<Product> ProductsModel::productAt(int row) const {
  if (row < 0 || std::size_t(row) >= products_.size()) return nullptr;
  return products_[std::size_t(row)];
}

int ProductsModel::rowOf(const Product& product) const {
  // Compares addresses: an equal copy of a shown product is not found.
  for (std::size_t i = 0; i < products_.size(); ++i)
    if (products_[i].get() == &product) return int(i);
  return -1;
}

void ProductsModel::quantityChanged(const Product& product) {
  const int row = rowOf(product);
  if (row >= 0) emit dataChanged(index(row), index(row), {QuantityRole});
}

std::vector<std::shared_ptr<Product>> productsOf(const brimlo::BoxBaseImpl& box) {
  std::vector<std::shared_ptr<Product>> products;
  products.reserve(box.length());
  box.forEach([&](const brimlo::BoxKey&, const brimlo::Value& value) {
    if (auto product = value.recordAs<Product>()) products.push_back(std::move(product));
  });
  return products;
}

}  // namespace quilvo
