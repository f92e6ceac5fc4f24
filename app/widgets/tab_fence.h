#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QQuickItem>

namespace quilvo {

/// Keeps Tab and Shift+Tab among the items inside `item` while the focus is
/// in one of them, as a popup keeps them inside itself; the chain wraps from
/// the last to the first. A panel drawn over its screen (the drawer) uses it
/// so that Tab never reaches the screen beneath:
///
///   Component.onCompleted: TabFence.enclose(panel)
class TabFence : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  Q_INVOKABLE static void enclose(QQuickItem* item);
};

}  // namespace quilvo
