/*
 * Presents a list of sales to a view, holding only their slots and building each text from the
 * index when a role is asked for. The rows are one list stored in two parts: head_ has the first
 * kExactRows, or all when there are fewer, and tail_ has the rest. setRows() turns the old rows
 * into the new ones with matching model signals, precise in the head and by blocks in the tail.
 * Each change to the two parts sits between its begin and end signal, as Qt requires.
 */
#include "sales_list_model.h"

#include <algorithm>

#include "money.h"

namespace quilvo {

namespace {

// Names and quantities share this limit, so both lists have the same length and itemLines() can
// pair them by index.
constexpr std::size_t kItemLinesShown = 2;

// The first item lines' product names and their quantities as " x2".
QStringList itemNames(const Sale& sale) {
  QStringList names;
  const auto items = sale.items();
  for (std::size_t i = 0; i < items.size() && i < kItemLinesShown; ++i)
    names << QString::fromStdString(items[i].productName());
  return names;
}

QStringList itemQuantities(const Sale& sale) {
  QStringList quantities;
  const auto items = sale.items();
  for (std::size_t i = 0; i < items.size() && i < kItemLinesShown; ++i)
    quantities << QStringLiteral(" x") + QString::number(items[i].quantity());
  return quantities;
}

QStringList itemLines(const Sale& sale) {
  QStringList lines = itemNames(sale);
  const QStringList quantities = itemQuantities(sale);
  for (qsizetype i = 0; i < lines.size(); ++i) lines[i] += quantities[i];
  return lines;
}

// The comparison comes first because the subtraction is unsigned: one item minus two would wrap to
// a huge count. Five items give 3.
std::size_t furtherItems(const Sale& sale) {
  const auto count = sale.items().size();
  return count > kItemLinesShown ? count - kItemLinesShown : 0;
}

// Empty when all items are shown, otherwise for example "+3 más..." for five items.
QString moreItemsText(const Sale& sale) {
  const std::size_t further = furtherItems(sale);
  if (further == 0) return {};
  return QStringLiteral("+") + QString::number(further) + QStringLiteral(" más...");
}

// One sentence for the whole row. A sale with three lines names two and goes on with " y 1 más"
// before the total.
QString spokenText(const Sale& sale) {
  QString lines = itemLines(sale).join(QStringLiteral(", "));
  if (const std::size_t further = furtherItems(sale); further > 0)
    lines += QStringLiteral(" y ") + QString::number(further) + QStringLiteral(" más");
  return QStringLiteral("Venta del ") + shortDateText(sale.date()) + QStringLiteral(": ") + lines +
         QStringLiteral("; total ") + moneyText(sale.totalRevenue()) + QLatin1Char('.');
}

}  // namespace

// Day before month, without padding: the fifth of March reads 5/3.
QString shortDateText(const brimlo::DateTime& date) {
  const auto local = brimlo::DateTime::fromMicrosecondsSinceEpoch(date.microsecondsSinceEpoch()).fields();
  return QString::number(local.day) + QLatin1Char('/') + QString::number(local.month);
}

SalesListModel::SalesListModel(const SaleIndex& index, QObject* parent) : QAbstractListModel(parent), index_(index) {}

// A flat list: a valid parent is a row, and rows have no children.
int SalesListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(size()); }

QVariant SalesListModel::data(const QModelIndex& index, int role) const {
  // Turns away invalid indexes and rows out of range before slotAt() is asked for them.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
  const Sale& sale = index_.sale(slotAt(std::size_t(index.row())));
  switch (role) {
    case SaleIdRole:
      return QString::fromUtf8(sale.id());
    case ItemLinesRole:
      return itemLines(sale);
    case MoreItemsRole:
      return moreItemsText(sale);
    case CommentRole:
      return QString::fromUtf8(sale.comment());
    case DateTextRole:
      return shortDateText(sale.date());
    case RevenueTextRole:
      return moneyText(sale.totalRevenue());
    case ItemNamesRole:
      return itemNames(sale);
    case ItemQuantitiesRole:
      return itemQuantities(sale);
    case SpokenTextRole:
      return spokenText(sale);
    default:
      return {};
  }
}

QHash<int, QByteArray> SalesListModel::roleNames() const {
  return {
      {SaleIdRole, "saleId"},         {ItemLinesRole, "itemLines"},
      {MoreItemsRole, "moreItems"},   {CommentRole, "comment"},
      {DateTextRole, "dateText"},     {RevenueTextRole, "revenueText"},
      {ItemNamesRole, "itemNames"},   {ItemQuantitiesRole, "itemQuantities"},
      {SpokenTextRole, "spokenText"},
  };
}

std::vector<SalesListModel::Slot> SalesListModel::rows() const {
  std::vector<Slot> all(head_);
  all.insert(all.end(), tail_.begin(), tail_.end());
  return all;
}

// The returned vector is always empty; it carries spare capacity that the caller can fill again.
// Slots must not repeat within the rows, because replaceHead() recognises a row by its slot alone.
std::vector<SalesListModel::Slot> SalesListModel::setRows(std::vector<Slot> rows) {
  const QModelIndex root;
  const std::size_t oldSize = size();
  if (oldSize == 0 || rows.empty()) {
    // Filling or emptying the list: one signal.
    if (oldSize > 0) {
      beginRemoveRows(root, 0, int(oldSize) - 1);
      head_.clear();
      tail_.clear();
      endRemoveRows();
    }
    if (rows.empty()) return rows;
    beginInsertRows(root, 0, int(rows.size()) - 1);
    const auto headEnd = rows.begin() + std::ptrdiff_t(std::min(rows.size(), kExactRows));
    // The head is copied before takeAsTail() takes over the memory of `rows`.
    head_.assign(rows.begin(), headEnd);
    auto released = takeAsTail(std::move(rows), head_.size());
    endInsertRows();
    return released;
  }
  // The rows are: head, middle, common suffix. The suffix that old and new
  // rows end with stays as it is, the middle is replaced as a block and the
  // head is changed row by row.
  const std::size_t newHead = std::min(rows.size(), kExactRows);
  // The suffix may reach neither into the old head nor into the new one. If kExactRows were 2,
  // going from 1 2 3 4 5 to 9 1 2 3 4 5 gives a limit of 3 and a suffix of 3 4 5. No old tail row
  // is removed, the head turns from 1 2 into 9 1, and slot 2 is inserted at row 2.
  const std::size_t suffixLimit = std::min(tail_.size(), rows.size() - newHead);
  std::size_t suffix = 0;
  while (suffix < suffixLimit && tail_[tail_.size() - 1 - suffix] == rows[rows.size() - 1 - suffix]) ++suffix;

  // Once this is done tail_ holds just the suffix. The old head is still in place here, so tail
  // rows are numbered from its old size.
  if (const std::size_t middle = tail_.size() - suffix; middle > 0) {
    beginRemoveRows(root, int(head_.size()), int(head_.size() + middle) - 1);
    tail_.erase(tail_.begin(), tail_.begin() + std::ptrdiff_t(middle));
    endRemoveRows();
  }
  replaceHead(std::vector<Slot>(rows.begin(), rows.begin() + std::ptrdiff_t(newHead)));
  if (const std::size_t middle = rows.size() - newHead - suffix; middle > 0) {
    beginInsertRows(root, int(newHead), int(newHead + middle) - 1);
    // With no suffix kept, everything after the new head is the tail and its memory can be taken
    // over. Otherwise the middle goes in front of the suffix.
    if (tail_.empty()) {
      rows = takeAsTail(std::move(rows), newHead);
    } else {
      const auto from = rows.begin() + std::ptrdiff_t(newHead);
      tail_.insert(tail_.begin(), from, from + std::ptrdiff_t(middle));
    }
    endInsertRows();
  }
  rows.clear();
  return rows;
}

// Reuses the memory of `rows` rather than copying a million of them into
// fresh memory: a page fault per thousand rows costs more than the move.
std::vector<SalesListModel::Slot> SalesListModel::takeAsTail(std::vector<Slot> rows, std::size_t headSize) {
  rows.erase(rows.begin(), rows.begin() + std::ptrdiff_t(headSize));
  // Leaves the old tail's buffer in `rows`, so clearing it returns an empty vector with that
  // capacity.
  std::swap(tail_, rows);
  rows.clear();
  return rows;
}

// Turns head_ into `target` with few signals: removals of runs of rows that
// leave, then, left to right, moves of runs that sit further down and
// insertions of runs that are new. Both lists are short (kExactRows at most).
void SalesListModel::replaceHead(const std::vector<Slot>& target) {
  const QModelIndex root;
  auto& rows = head_;
  const auto contains = [](const std::vector<Slot>& list, std::size_t from, Slot slot) {
    return std::find(list.begin() + std::ptrdiff_t(from), list.end(), slot) != list.end();
  };
  // Works from the bottom up, so a removal doesn't shift the rows still to be checked.
  // Neighbouring rows that leave are joined into one removal.
  for (std::size_t end = rows.size(); end > 0;) {
    if (contains(target, 0, rows[end - 1])) {
      --end;
      continue;
    }
    std::size_t first = end - 1;
    while (first > 0 && !contains(target, 0, rows[first - 1])) --first;
    beginRemoveRows(root, int(first), int(end) - 1);
    rows.erase(rows.begin() + std::ptrdiff_t(first), rows.begin() + std::ptrdiff_t(end));
    endRemoveRows();
    end = first;
  }
  // Now every row is in `target`, and rows[0, i) == target[0, i) below.
  for (std::size_t i = 0; i < target.size();) {
    if (i < rows.size() && rows[i] == target[i]) {
      ++i;
      continue;
    }
    // Searching from i is enough, because the rows before it already match the target.
    const auto found = std::find(rows.begin() + std::ptrdiff_t(i), rows.end(), target[i]);
    std::size_t run = 1;
    if (found != rows.end()) {
      // Always greater than i, since the row at i was just found to differ. The destination thus
      // lies outside the moved rows, which beginMoveRows() demands.
      const auto from = std::size_t(found - rows.begin());
      while (i + run < target.size() && from + run < rows.size() && rows[from + run] == target[i + run]) ++run;
      beginMoveRows(root, int(from), int(from + run) - 1, root, int(i));
      // Brings the run to i and pushes the rows between down. From a b c d to c d a b, the run at
      // 2 has length 2, so a single move does it and the remaining rows already match.
      std::rotate(rows.begin() + std::ptrdiff_t(i), found, found + std::ptrdiff_t(run));
      endMoveRows();
    } else {
      while (i + run < target.size() && !contains(rows, i, target[i + run])) ++run;
      // The run of new rows ends at the first target slot that is already further down, which a
      // later step leaves or moves.
      beginInsertRows(root, int(i), int(i + run) - 1);
      rows.insert(rows.begin() + std::ptrdiff_t(i), target.begin() + std::ptrdiff_t(i),
                  target.begin() + std::ptrdiff_t(i + run));
      endInsertRows();
    }
    // A run has at least one row, so the loop advances. At its end the head equals the target, as
    // every row was in it and each absent one was inserted.
    i += run;
  }
}

}  // namespace quilvo
