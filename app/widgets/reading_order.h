#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QQuickItem>

namespace quilvo {

/// The order in which screen readers read sibling items: the order of their
/// parent's children, which is the order the items were made in unless
/// changed. A list whose rows change in place (its cards are kept, moved and
/// added) uses it to be read in the order it shows:
///
///   ReadingOrder.arrange(cardsInRowOrder)
///   ReadingOrder.arrangeRows(list.contentItem, "saleId")
class ReadingOrder : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  /// Moves each of `items` right after the one before it among their
  /// parent's children; an item with another parent than the first is left
  /// where it is. Drawing is not affected: siblings of equal z do not overlap
  /// in a list.
  Q_INVOKABLE static void arrange(const QList<QQuickItem*>& items);
  /// arrange() for the rows of a list view: the children of its
  /// `contentItem` that have the property `rowMark` (a delegate's role, such
  /// as "saleId"; the view's other children lack it), in the order of their
  /// `index`:
  ///
  ///   ReadingOrder.arrangeRows(list.contentItem, "saleId")
  Q_INVOKABLE static void arrangeRows(QQuickItem* contentItem, const QString& rowMark);
};

}  // namespace quilvo
