#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <vector>

#include "sale_index.h"

namespace quilvo {

/// The sale cards of the sales screen, in display order. Holds its own
/// references to the shown sales, so it keeps showing them until the screen
/// hands it a new list, whatever happens to the box meanwhile. Texts are
/// made only for the rows a view asks for.
class SalesListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Owned by SalesScreen")
 public:
  enum Role {
    SaleIdRole = Qt::UserRole + 1,
    ItemLinesRole,  ///< "café x2" for at most the first two lines
    MoreItemsRole,  ///< "+3 más..." when there are more than two lines, else ""
    CommentRole,
    DateTextRole,  ///< day/month without leading zeros: "5/3"
    RevenueTextRole,
  };

  explicit SalesListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QHash<int, QByteArray> roleNames() const override;

  /// Replaces every row.
  void setSales(std::vector<SaleEntryPtr> sales);
  const std::vector<SaleEntryPtr>& sales() const noexcept { return sales_; }

 private:
  std::vector<SaleEntryPtr> sales_;
};

/// "5/3" for 5 March: the local day and month of `date`.
QString shortDateText(const brimlo::DateTime& date);

}  // namespace quilvo
