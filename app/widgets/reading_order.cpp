#include "widgets/reading_order.h"

namespace quilvo {

void ReadingOrder::arrange(const QList<QQuickItem*>& items) {
  QQuickItem* previous = nullptr;
  for (QQuickItem* item : items) {
    if (!item) continue;
    if (previous && item->parentItem() == previous->parentItem()) item->stackAfter(previous);
    if (!previous || item->parentItem() == previous->parentItem()) previous = item;
  }
}

}  // namespace quilvo
