#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <vector>

#include "screens/ledger/sale_index.h"

namespace quilvo {

/// The sale cards of the sales screen, in display order: slots of the
/// screen's SaleIndex, which keeps every shown sale alive, so the list keeps
/// showing them until the screen hands it new rows, whatever happens to the
/// box meanwhile. Texts are made only for the rows a view asks for.
///
/// New rows never reset the model: rows change in place (removals, moves,
/// insertions), so the cards a view keeps for sales that stay on the list
/// survive every re-filter. The exact changes are worked out for the first
/// kExactRows rows (the ones a view shows, unless scrolled far); the rows
/// after them are removed and inserted as two blocks, so that a change of a
/// million rows costs a handful of signals.
class SalesListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Owned by SalesScreen")
 public:
  using Slot = SaleIndex::Slot;
  enum Role {
    SaleIdRole = Qt::UserRole + 1,
    ItemLinesRole,  ///< "café x2" for at most the first two lines
    MoreItemsRole,  ///< "+3 más..." when there are more than two lines, else ""
    CommentRole,
    DateTextRole,  ///< day/month without leading zeros: "5/3"
    RevenueTextRole,
    ItemNamesRole,       ///< the product names of the item lines: "café"
    ItemQuantitiesRole,  ///< the quantities of the item lines, as shown after the name: " x2"
    SpokenTextRole,      ///< the card read as one sentence: "Venta del 5/3: café x2 y 3 más; total 4,50 €."
  };
  static constexpr std::size_t kExactRows = 200;

  /// Shows slots of `index`, which must outlive the model.
  explicit SalesListModel(const SaleIndex& index, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QHash<int, QByteArray> roleNames() const override;

  /// Makes `rows` (distinct slots) the shown rows, changing them in place.
  /// Gives back the memory of rows it no longer needs (empty, perhaps with
  /// capacity), to be filled with the next rows.
  std::vector<Slot> setRows(std::vector<Slot> rows);
  /// The shown slots, in order.
  std::vector<Slot> rows() const;
  /// The slot shown at `row` (0 <= row < rowCount()).
  Slot slotAt(std::size_t row) const { return row < head_.size() ? head_[row] : tail_[row - head_.size()]; }

 private:
  std::size_t size() const noexcept { return head_.size() + tail_.size(); }
  void replaceHead(const std::vector<Slot>& target);
  /// Makes `rows` past their first `headSize` the tail; gives back the old
  /// tail's memory.
  std::vector<Slot> takeAsTail(std::vector<Slot> rows, std::size_t headSize);

  const SaleIndex& index_;
  // The rows are head_ then tail_; head_ holds the first kExactRows of them,
  // so that changing it in place never moves the million rows behind it.
  std::vector<Slot> head_;
  std::vector<Slot> tail_;
};

/// "5/3" for 5 March: the local day and month of `date`.
QString shortDateText(const brimlo::DateTime& date);

}  // namespace quilvo
