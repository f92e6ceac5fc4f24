/*
 * Keeps a cart over the product list and turns it into a stored sale. The products box fills the
 * model, again after each change, and the model gets its quantities through quantityOf. _increment
 * and _decrement change cart_ first and then notify the model and QML. _saveSale builds a Sale
 * from the cart, hands it to the sales box and stays in the saving state until the outcome
 * arrives.
 */
#include "cart_screen.h"

#include <QUuid>
#include <QtDebug>
#include <algorithm>
#include <exception>

#include "brimlo/brimlo_impl.h"
#include "message_kind.h"
#include "models/sale.h"
#include "shop_boxes.h"
#include "write_failure.h"

namespace quilvo {

CartScreenState::CartScreenState(QObject* parent) : CartScreenState(brimlo::Brimlo(), parent) {}

CartScreenState::CartScreenState(brimlo::BrimloImpl& root, QObject* parent)
    : QObject(parent), products_([this](const Product& p) { return quantityOf(p); }) {
  try {
    const ShopBoxes boxes(root);
    productsBox_ = boxes.products();
    salesBox_ = boxes.sales();
  } catch (const std::exception& error) {
    // Start-up opens both boxes before any screen exists; this is a fault.
    qWarning().noquote() << "CartScreenState:" << error.what();
    // The products box may already be set when the sales box throws; dropping both keeps
    // reloadProducts and _saveSale idle.
    productsBox_.reset();
    salesBox_.reset();
    return;
  }
  listener_ = std::make_unique<BoxChangeListener>(productsBox_, [this] { reloadProducts(); });
  reloadProducts();
}

CartScreenState::~CartScreenState() = default;

void CartScreenState::reloadProducts() {
  // A change can be reported for a box that is no longer open; the list then stays as it was.
  if (productsBox_ && productsBox_->isOpen()) products_.setProducts(productsOf(*productsBox_));
}

void CartScreenState::setComment(const QString& comment) {
  if (comment == comment_) return;
  comment_ = comment;
  emit commentChanged();
}

std::int64_t CartScreenState::quantityOf(const Product& product) const {
  // Matches by address, not content: another record with equal fields counts as 0.
  for (const auto& [picked, quantity] : cart_)
    if (picked.get() == &product) return quantity;
  return 0;
}

void CartScreenState::_increment(int row) {
  auto product = products_.productAt(row);
  if (!product) return;
  auto found = std::find_if(cart_.begin(), cart_.end(), [&](const auto& entry) { return entry.first == product; });
  if (found != cart_.end())
    ++found->second;
  else
    cart_.emplace_back(product, 1);
  products_.quantityChanged(*product);
  emit cartChanged();
}

void CartScreenState::_decrement(int row) {
  auto product = products_.productAt(row);
  if (!product) return;
  auto found = std::find_if(cart_.begin(), cart_.end(), [&](const auto& entry) { return entry.first == product; });
  if (found == cart_.end()) return;
  // 2 becomes 1, but 1 removes the entry, so no zero quantity reaches a sale.
  if (found->second >= 2)
    --found->second;
  else
    cart_.erase(found);
  products_.quantityChanged(*product);
  emit cartChanged();
}

void CartScreenState::setSaving(bool saving) {
  if (saving == saving_) return;
  saving_ = saving;
  emit savingChanged();
  emit cartChanged();  // canSave follows
}

void CartScreenState::_saveSale() {
  if (!canSave() || !salesBox_) return;
  std::vector<SaleItem> items;
  items.reserve(cart_.size());
  for (const auto& [product, quantity] : cart_) items.push_back(SaleItem::fromProduct(*product, quantity));
  const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
  auto sale = Sale::create(std::move(items), brimlo::DateTime::now(), id, trimmed(comment_.toStdString()));
  // Set before the write starts, so that a completion, however early, is what ends the saving
  // state.
  setSaving(true);
  whenWritten<std::int64_t, CartScreenState>(
      salesBox_->add(brimlo::Value(std::move(sale))), this, QStringLiteral("No se pudo guardar la venta"),
      [](CartScreenState& self, const QString& failure) {
        // Cleared on both outcomes; after a failure the untouched cart can be saved again.
        self.setSaving(false);
        if (failure.isEmpty())
          emit self.closeRequested(QStringLiteral("Venta guardada"));
        else
          emit self.messageRequested(failure, messageKindName(MessageKind::Error));
      });
}

}  // namespace quilvo
