/*
 * Restacks siblings pairwise so that child order follows list order; arrangeRows() picks and sorts
 * a view's rows first.
 */
#include "widgets/reading_order.h"

#include <algorithm>

namespace quilvo {

void ReadingOrder::arrange(const QList<QQuickItem*>& items) {
  QQuickItem* previous = nullptr;
  for (QQuickItem* item : items) {
    if (!item) continue;
    if (previous && item->parentItem() == previous->parentItem()) item->stackAfter(previous);
    // The first non-null item fixes the parent: with A and C under one parent and B under another,
    // B is skipped and C goes right after A.
    if (!previous || item->parentItem() == previous->parentItem()) previous = item;
  }
}

void ReadingOrder::arrangeRows(QQuickItem* contentItem, const QString& rowMark) {
  if (!contentItem) return;
  const QByteArray mark = rowMark.toUtf8();
  QList<QQuickItem*> rows;
  for (QQuickItem* child : contentItem->childItems())
    if (child->property(mark.constData()).isValid()) rows << child;
  std::stable_sort(rows.begin(), rows.end(), [](const QQuickItem* a, const QQuickItem* b) {
    return a->property("index").toInt() < b->property("index").toInt();
  });
  arrange(rows);
}

}  // namespace quilvo
