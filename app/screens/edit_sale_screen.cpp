/*
 * Edits a working copy of one stored sale and, on request, writes it back or deletes it.
 * setRouteArguments fills the copy; the line, comment and day methods then change that copy alone,
 * while the add-product dialog works on its own snapshot of the catalogue until addDialogProduct
 * appends a line. _saveSale and confirmDelete both end in finishWrite, whose saving_ flag keeps a
 * second write from starting before the first is done. The model reports row changes to the list
 * view, and itemsChanged separately refreshes the totals.
 */
#include "edit_sale_screen.h"

#include <QtDebug>
#include <exception>

#include "brimlo/brimlo_impl.h"
#include "calendar_selection.h"
#include "message_kind.h"
#include "money.h"
#include "products_model.h"
#include "screens/export/sales_csv.h"
#include "shop_boxes.h"
#include "write_failure.h"

namespace quilvo {

// ------------------------------------------------------------ the lines

int EditableItemsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(items_.size()); }

QVariant EditableItemsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const SaleItem& item = items_[std::size_t(index.row())];
  switch (role) {
    case NameRole:
      return QString::fromStdString(item.productName());
    case QuantityRole:
      return QVariant::fromValue<qlonglong>(item.quantity());
    default:
      return {};
  }
}

QHash<int, QByteArray> EditableItemsModel::roleNames() const {
  return {{NameRole, "productName"}, {QuantityRole, "quantity"}};
}

void EditableItemsModel::reset(std::vector<SaleItem> items) {
  beginResetModel();
  items_ = std::move(items);
  endResetModel();
}

// Rebuilds the line from its own name, price and cost, so it keeps the prices it was sold at
// whatever the catalogue says now. The row must exist: the screen's methods check the index first.
void EditableItemsModel::setQuantity(int row, std::int64_t quantity) {
  SaleItem& item = items_[std::size_t(row)];
  item = SaleItem(item.productName(), item.price(), item.cost(), quantity);
  emit dataChanged(index(row), index(row), {QuantityRole});
}

void EditableItemsModel::remove(int row) {
  beginRemoveRows({}, row, row);
  items_.erase(items_.begin() + row);
  endRemoveRows();
}

void EditableItemsModel::append(SaleItem item) {
  // First and last are both the old row count because the new row goes at the end: with 3 lines,
  // row 3 is announced before the push.
  beginInsertRows({}, rowCount(), rowCount());
  items_.push_back(std::move(item));
  endInsertRows();
}

// ------------------------------------------------------------ the screen

EditSaleScreenState::EditSaleScreenState(QObject* parent) : EditSaleScreenState(brimlo::Brimlo(), parent) {}

EditSaleScreenState::EditSaleScreenState(brimlo::BrimloImpl& root, QObject* parent) : QObject(parent) {
  try {
    const ShopBoxes boxes(root);
    productsBox_ = boxes.products();
    salesBox_ = boxes.sales();
  } catch (const std::exception& error) {
    // Start-up opens both boxes before any screen exists; this is a fault.
    qWarning().noquote() << "EditSaleScreenState:" << error.what();
    // Drops both, even if one was obtained. Later calls test the pointers: saving and deleting
    // return at once, and adding finds no products.
    productsBox_.reset();
    salesBox_.reset();
  }
}

EditSaleScreenState::~EditSaleScreenState() = default;

void EditSaleScreenState::setRouteArguments(const QVariantMap& arguments) {
  if (actualSale_) return;  // read once: later redraws keep the working copy
  routeArguments_ = arguments;
  actualSale_ = recordFromVariant<Sale>(arguments.value(QStringLiteral("sale")));
  // actualSale_ stays null here, so a later call that does carry a sale is still read.
  if (!actualSale_) {
    qWarning("EditSaleScreenState: the route has no sale");
    return;
  }
  saleKey_ = actualSale_->key();
  saleId_ = actualSale_->id();
  saleDate_ = actualSale_->date();
  comment_ = QString::fromUtf8(actualSale_->comment());
  // The lines are copied out, so edits do not reach the stored sale's own list.
  items_.reset({actualSale_->items().begin(), actualSale_->items().end()});
  emit saleChanged();
  emit saleDateChanged();
  emit commentChanged();
  emit itemsChanged();
}

// Worked out from the lines at each read, which is why a change to them must be followed by
// itemsChanged.
double EditSaleScreenState::totalRevenue() const { return totalRevenueOf(items_.items()); }

double EditSaleScreenState::totalProfit() const { return totalProfitOf(items_.items()); }

QString EditSaleScreenState::totalRevenueText() const { return moneyText(totalRevenue()); }
QString EditSaleScreenState::totalProfitText() const { return moneyText(totalProfit()); }

QString EditSaleScreenState::saleDayText() const {
  return actualSale_ ? QString::fromStdString(isoDay(saleDate_)) : QString();
}

void EditSaleScreenState::setComment(const QString& comment) {
  if (comment == comment_) return;
  comment_ = comment;
  emit commentChanged();
}

void EditSaleScreenState::itemsWereChanged() { emit itemsChanged(); }

void EditSaleScreenState::_incrementQuantity(int index) {
  if (index < 0 || index >= items_.rowCount()) return;
  items_.setQuantity(index, items_.items()[std::size_t(index)].quantity() + 1);
  itemsWereChanged();
}

void EditSaleScreenState::_decrementQuantity(int index) {
  if (index < 0 || index >= items_.rowCount()) return;
  const std::int64_t quantity = items_.items()[std::size_t(index)].quantity();
  // Also leaves alone a line that already holds 0 or less.
  if (quantity < 2) return;
  items_.setQuantity(index, quantity - 1);
  itemsWereChanged();
}

void EditSaleScreenState::_removeItem(int index) {
  if (index < 0 || index >= items_.rowCount()) return;
  items_.remove(index);
  itemsWereChanged();
}

QStringList EditSaleScreenState::productChoices() const {
  QStringList choices;
  // Same order as dialogProducts_, so a position in this list is the index addDialogProduct uses.
  for (const auto& product : dialogProducts_)
    choices << QString::fromStdString(product->name()) + QStringLiteral(" - ") + moneyText(product->price());
  return choices;
}

void EditSaleScreenState::setDialogProductIndex(int index) {
  if (index == dialogProductIndex_ || index < 0 || std::size_t(index) >= dialogProducts_.size()) return;
  dialogProductIndex_ = index;
  emit dialogChanged();
}

void EditSaleScreenState::_addNewItem() {
  // The shared pointers keep these products alive, and the list keeps its order, even if the
  // catalogue changes while the dialog is open. A missing or closed box counts as an empty
  // catalogue.
  dialogProducts_ =
      productsBox_ && productsBox_->isOpen() ? productsOf(*productsBox_) : std::vector<std::shared_ptr<Product>>{};
  emit productChoicesChanged();
  if (dialogProducts_.empty()) {
    emit messageRequested(QStringLiteral("No hay productos disponibles"), QString());
    return;
  }
  // The choices were announced first, so index 0 already refers to the new list when the dialog
  // opens.
  dialogProductIndex_ = 0;
  dialogQuantity_ = 1;
  emit dialogChanged();
  emit addDialogRequested();
}

void EditSaleScreenState::dialogIncrement() {
  ++dialogQuantity_;
  emit dialogChanged();
}

void EditSaleScreenState::dialogDecrement() {
  if (dialogQuantity_ <= 1) return;
  --dialogQuantity_;
  emit dialogChanged();
}

void EditSaleScreenState::addDialogProduct() {
  // Covers an empty snapshot too, where even index 0 is out of range.
  if (std::size_t(dialogProductIndex_) >= dialogProducts_.size()) return;
  items_.append(SaleItem::fromProduct(*dialogProducts_[std::size_t(dialogProductIndex_)], dialogQuantity_));
  itemsWereChanged();
}

void EditSaleScreenState::_selectDay(const QString& isoDay) {
  const QDate day = dayFromIsoText(isoDay);
  if (!day.isValid() || !actualSale_) return;
  const auto midnight = brimlo::DateTime::local(day.year(), day.month(), day.day());
  if (midnight == saleDate_) return;
  const auto time = saleDate_.fields();
  // A sale at 2024-03-05 14:30:15.250 moved to 2024-03-09 becomes 2024-03-09 14:30:15; picking
  // 2024-03-05 again also drops the .250.
  saleDate_ = brimlo::DateTime::local(day.year(), day.month(), day.day(), time.hour, time.minute, time.second);
  emit saleDateChanged();
}

void EditSaleScreenState::setSaving(bool saving) {
  if (saving == saving_) return;
  saving_ = saving;
  emit savingChanged();
}

void EditSaleScreenState::finishWrite(const brimlo::Future<void>& write, QString doneMessage, QString whatFailed) {
  setSaving(true);
  whenWritten<void, EditSaleScreenState>(
      write, this, std::move(whatFailed),
      [doneMessage = std::move(doneMessage)](EditSaleScreenState& self, const QString& failure) {
        // Lowered before either signal, so after a failure the user can save or delete again. An
        // empty failure text means the write succeeded.
        self.setSaving(false);
        if (failure.isEmpty())
          emit self.closeRequested(doneMessage);
        else
          emit self.messageRequested(failure, messageKindName(MessageKind::Error));
      });
}

void EditSaleScreenState::_saveSale() {
  if (!actualSale_ || !salesBox_ || saving_) return;
  if (items_.items().empty()) {
    emit messageRequested(QStringLiteral("La venta debe tener al menos un producto"), QString());
    return;
  }
  if (!saleKey_) {
    // A sale deleted meanwhile (only possible from outside this screen) has no key to keep.
    qWarning("EditSaleScreenState: the sale is no longer stored");
    return;
  }
  auto sale = Sale::create(items_.items(), saleDate_, saleId_, trimmed(comment_.toStdString()));
  finishWrite(salesBox_->put(*saleKey_, brimlo::Value(std::move(sale))), QStringLiteral("Venta actualizada"),
              QStringLiteral("No se pudo guardar la venta"));
}

void EditSaleScreenState::confirmDelete() {
  // Works even when all lines were removed, since only the key is needed.
  if (!actualSale_ || !salesBox_ || !saleKey_ || saving_) return;
  finishWrite(salesBox_->deleteKey(*saleKey_), QStringLiteral("Venta eliminada"),
              QStringLiteral("No se pudo eliminar la venta"));
}

}  // namespace quilvo
