/*
 * Keeps a list model in step with a products box and turns dialog input into box writes. Attaching
 * a box creates a listener whose callback runs reload(), which rebuilds the model's rows from the
 * box. Opening the dialog records the position being edited, and the later submit reads it to
 * choose between replacing and adding. Writes pass their result to reportWriteFailure and leave
 * the model alone, so a change reaches the list through the listener.
 */
#include "product_list_screen.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>

#include "brimlo/util/value.h"
#include "write_failure.h"

namespace quilvo {

double parseAmount(const QString& text) {
  // Stricter than from_chars, which would also read "inf" and "nan", and would stop without an
  // error at the comma of "12,5" and return 12.
  static const QRegularExpression kNumber(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
  const QString trimmedText = text.trimmed();
  if (!kNumber.match(trimmedText).hasMatch()) return 0;
  const std::string ascii = trimmedText.toStdString();
  // from_chars takes a leading minus but no plus, so "+5" is read from its second character.
  // front() needs a non-empty string, which the match above guarantees.
  const char* begin = ascii.data() + (ascii.front() == '+' ? 1 : 0);
  double value = 0;
  const auto result = std::from_chars(begin, ascii.data() + ascii.size(), value);
  // "1e999" passes the pattern but is out of range for a double, so it ends here as 0.
  if (result.ec != std::errc() || !std::isfinite(value)) return 0;
  return value;
}

QString amountFieldText(double amount) { return QString::fromStdString(brimlo::doubleToString(amount)); }

ProductListScreenState::ProductListScreenState(QObject* parent) : QObject(parent) {}

ProductListScreenState::~ProductListScreenState() = default;

QVariant ProductListScreenState::productsBox() const {
  return QVariant::fromValue(std::static_pointer_cast<brimlo::BoxImpl>(box_));
}

void ProductListScreenState::setProductsBox(const QVariant& box) {
  setBox(box.canConvert<BoxPtr>() ? box.value<BoxPtr>() : nullptr);
}

void ProductListScreenState::setBox(std::shared_ptr<brimlo::BoxBaseImpl> box) {
  if (box == box_) return;
  // A null box creates no new listener, so without this reset the one on the former box would stay
  // active.
  listener_.reset();
  box_ = std::move(box);
  if (box_) listener_ = std::make_unique<BoxChangeListener>(box_, [this] { reload(); });
  reload();
  emit productsBoxChanged();
}

void ProductListScreenState::reload() {
  // empty() reads the model's row count, so it must be sampled before setProducts changes the
  // rows.
  const bool wasEmpty = empty();
  products_.setProducts(box_ && box_->isOpen() ? productsOf(*box_) : std::vector<std::shared_ptr<Product>>{});
  if (wasEmpty != empty()) emit emptyChanged();
}

void ProductListScreenState::_addOrEditProduct(int index) {
  const auto product = products_.productAt(index);
  // An index without a product, not just -1, turns the dialog into an add.
  editingIndex_ = product ? index : -1;
  if (product) {
    dialogTitle_ = QStringLiteral("Editar Producto");
    dialogActionText_ = QStringLiteral("Guardar");
    dialogName_ = QString::fromStdString(product->name());
    dialogPrice_ = amountFieldText(product->price());
    dialogCost_ = product->cost() ? amountFieldText(*product->cost()) : QString();
  } else {
    dialogTitle_ = QStringLiteral("Nuevo Producto");
    dialogActionText_ = QStringLiteral("Agregar");
    dialogName_.clear();
    dialogPrice_.clear();
    dialogCost_.clear();
  }
  emit dialogChanged();
  emit dialogRequested();
}

void ProductListScreenState::submitProductDialog(const QString& name, const QString& price, const QString& cost) {
  if (!box_) return;
  auto product = std::make_shared<Product>(name.toStdString(), parseAmount(price), parseAmount(cost));
  // Not awaited; the list redraws from the box's change event, and again
  // from the rollback's if the write fails.
  const QString whatFailed = QStringLiteral("No se pudo guardar el producto");
  if (editingIndex_ >= 0)
    reportWriteFailure(box_->putAt(std::size_t(editingIndex_), brimlo::Value(std::move(product))), whatFailed);
  else
    reportWriteFailure(box_->add(brimlo::Value(std::move(product))), whatFailed);
}

void ProductListScreenState::_deleteProduct(int row) {
  if (auto product = products_.productAt(row); product && product->isInBox())
    reportWriteFailure(product->deleteFromBox(), QStringLiteral("No se pudo eliminar el producto"));
}

}  // namespace quilvo
