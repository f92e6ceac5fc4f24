#include "widgets/accessible_enabled_state.h"

#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>

#include <QAccessible>
#include <QQuickItem>

namespace quilvo {

namespace {

class AccessibleQuickItemWithEnabledState : public QAccessibleQuickItem {
 public:
  using QAccessibleQuickItem::QAccessibleQuickItem;

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleQuickItem::state();
    if (!item()->isEnabled()) {
      state.disabled = true;
      state.focusable = false;
    }
    return state;
  }

  // A disabled control offers no action and ignores one asked for anyway, as
  // a pointer's press on it does: the items' own press handlers need not check.
  QStringList actionNames() const override {
    return item()->isEnabled() ? QAccessibleQuickItem::actionNames() : QStringList();
  }
  void doAction(const QString& actionName) override {
    if (item()->isEnabled()) QAccessibleQuickItem::doAction(actionName);
  }
};

// Factories are asked for each class of an object, the most derived first,
// before Qt Quick's own is asked for the class QQuickItem: answering for the
// first class asked wins over it whatever the order the two were installed in.
QAccessibleInterface* quickItemWithEnabledState(const QString&, QObject* object) {
  auto* item = qobject_cast<QQuickItem*>(object);
  // The same items Qt Quick makes accessible: those with Accessible properties.
  if (!item || !QQuickItemPrivate::get(item)->isAccessible) return nullptr;
  return new AccessibleQuickItemWithEnabledState(item);
}

}  // namespace

void installAccessibleEnabledState() {
  static const bool installed = [] {
    QAccessible::installFactory(quickItemWithEnabledState);
    return true;
  }();
  (void)installed;
}

}  // namespace quilvo
