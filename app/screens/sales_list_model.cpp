#include "sales_list_model.h"

#include "money.h"

namespace quilvo {

namespace {

constexpr std::size_t kItemLinesShown = 2;

QStringList itemLines(const Sale& sale) {
  QStringList lines;
  const auto& items = sale.items();
  for (std::size_t i = 0; i < items.size() && i < kItemLinesShown; ++i)
    lines << QString::fromStdString(items[i].productName()) + QStringLiteral(" x") +
                 QString::number(items[i].quantity());
  return lines;
}

QString moreItemsText(const Sale& sale) {
  const auto count = sale.items().size();
  if (count <= kItemLinesShown) return {};
  return QStringLiteral("+") + QString::number(count - kItemLinesShown) + QStringLiteral(" más...");
}

}  // namespace

QString shortDateText(const brimlo::DateTime& date) {
  const auto local = brimlo::DateTime::fromMicrosecondsSinceEpoch(date.microsecondsSinceEpoch()).fields();
  return QString::number(local.day) + QLatin1Char('/') + QString::number(local.month);
}

SalesListModel::SalesListModel(QObject* parent) : QAbstractListModel(parent) {}

int SalesListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(sales_.size()); }

QVariant SalesListModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
  const SaleEntry& entry = *sales_[std::size_t(index.row())];
  const Sale& sale = *entry.sale;
  switch (role) {
    case SaleIdRole:
      return QString::fromStdString(sale.id());
    case ItemLinesRole:
      return itemLines(sale);
    case MoreItemsRole:
      return moreItemsText(sale);
    case CommentRole:
      return QString::fromStdString(sale.comment());
    case DateTextRole:
      return shortDateText(sale.date());
    case RevenueTextRole:
      return moneyText(entry.revenue);
    default:
      return {};
  }
}

QHash<int, QByteArray> SalesListModel::roleNames() const {
  return {
      {SaleIdRole, "saleId"},   {ItemLinesRole, "itemLines"}, {MoreItemsRole, "moreItems"},
      {CommentRole, "comment"}, {DateTextRole, "dateText"},   {RevenueTextRole, "revenueText"},
  };
}

void SalesListModel::setSales(std::vector<SaleEntryPtr> sales) {
  beginResetModel();
  sales_ = std::move(sales);
  endResetModel();
}

}  // namespace quilvo
