#include "widgets/accessible_items.h"

#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QtQuick/private/qquickitem_p.h>

#include <QAccessible>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>

namespace quilvo {

namespace {

bool isAccessibleItem(QQuickItem* item) { return QQuickItemPrivate::get(item)->isAccessible; }

/// The layer of the window that holds its popups (dialogs, pickers, menus).
QQuickItem* popupLayerOf(const QQuickWindow* window) {
  if (!window) return nullptr;
  for (QQuickItem* child : window->contentItem()->childItems())
    if (child->inherits("QQuickOverlay")) return child;
  return nullptr;
}

/// Whether a modal popup shows in the layer: the item of a popup belongs to
/// the popup object, which tells whether it is modal.
bool showsModalPopup(const QQuickItem* popupLayer) {
  for (QQuickItem* child : popupLayer->childItems()) {
    if (child->isVisible() && child->inherits("QQuickPopupItem") && child->parent() &&
        child->parent()->property("modal").toBool())
      return true;
  }
  return false;
}

bool isUnder(const QQuickItem* item, const QQuickItem* ancestor) {
  for (const QQuickItem* p = item; p; p = p->parentItem())
    if (p == ancestor) return true;
  return false;
}

/// Whether `item` takes input: a MouseArea (a calendar's day) has an
/// `enabled` of its own, beside the one every item has.
bool isEnabledItem(const QQuickItem* item) { return item->isEnabled() && item->property("enabled").toBool(); }

/// Whether `item` is a text field or area the user may type into.
bool isTypingField(const QQuickItem* item) {
  return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) &&
         !item->property("readOnly").toBool();
}

class AccessibleQuickItem : public QAccessibleQuickItem, public QAccessibleEditableTextInterface {
 public:
  using QAccessibleQuickItem::QAccessibleQuickItem;
  using QAccessibleQuickItem::text;

  // A label's text interface reads its text: Qt Quick gives it no characters.
  QString text(QAccessible::Text kind) const override {
    QString text = QAccessibleQuickItem::text(kind);
    if (kind == QAccessible::Value && text.isEmpty() && isPlainLabel()) return shownText();
    // A popup that is no Dialog (the date-range picker) is named by its own "title".
    if (kind == QAccessible::Name && text.isEmpty() && item()->inherits("QQuickPopupItem") && item()->parent())
      return item()->parent()->property("title").toString();
    return text;
  }

  // Typing tools (and screen readers) set, insert and delete a field's text
  // through the editable-text interface, as they do in other toolkits.
  void deleteText(int startOffset, int endOffset) override {
    if (!isTypingField(item()) || !isEnabledItem(item())) return;
    QMetaObject::invokeMethod(item(), "remove", Q_ARG(int, startOffset), Q_ARG(int, endOffset));
  }
  void insertText(int offset, const QString& text) override {
    if (!isTypingField(item()) || !isEnabledItem(item())) return;
    QMetaObject::invokeMethod(item(), "insert", Q_ARG(int, offset), Q_ARG(QString, text));
  }
  void replaceText(int startOffset, int endOffset, const QString& text) override {
    deleteText(startOffset, endOffset);
    insertText(startOffset, text);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleQuickItem::state();
    if (!isEnabledItem(item())) {
      state.disabled = true;
      state.focusable = false;
    }
    if (isBehindModalPopup()) state.invisible = true;
    return state;
  }

  // A disabled control offers no action and ignores one asked for anyway, as
  // a pointer's press on it does: the items' own press handlers need not check.
  //
  // A label inside a control that is pressed (a sale card, a button) is
  // pressed as a pointer's press on it is: the press goes to that control.
  QStringList actionNames() const override {
    if (!isEnabledItem(item())) return {};
    QStringList names = QAccessibleQuickItem::actionNames();
    if (!names.contains(pressAction()) && (isButton() || pressedControl())) names.prepend(pressAction());
    return names + ownActions();
  }
  // A button pressed by a screen reader is clicked, as by a pointer, unless
  // its QML gives the press a handler of its own; Qt Quick leaves it unhandled.
  void doAction(const QString& actionName) override {
    if (!isEnabledItem(item())) return;
    if (ownActions().contains(actionName)) {
      QMetaObject::invokeMethod(item(), "doAccessibleAction", Q_ARG(QVariant, actionName));
      return;
    }
    if (actionName == pressAction() && isButton()) {
      QQuickAccessibleAttached* attached = QQuickAccessibleAttached::attachedProperties(item());
      if (!attached || !attached->doAction(actionName)) QMetaObject::invokeMethod(item(), "clicked");
      return;
    }
    if (actionName == pressAction() && !QAccessibleQuickItem::actionNames().contains(pressAction())) {
      if (QAccessibleInterface* control = pressedControl()) control->actionInterface()->doAction(pressAction());
      return;
    }
    QAccessibleQuickItem::doAction(actionName);
  }

 protected:
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::EditableTextInterface && isTypingField(item()))
      return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleQuickItem::interface_cast(type);
  }

 private:
  // Any of the toolkit's buttons: Button, ToolButton, a delegate, a card.
  bool isButton() const { return item()->inherits("QQuickAbstractButton"); }
  // A Text or Label item, or an item that reads as one: not a text document
  // (TextEdit, which reads its own text) nor a field.
  bool isPlainLabel() const { return role() == QAccessible::StaticText && !item()->inherits("QQuickTextEdit"); }
  // For a label: the nearest control around it, within its screen or dialog,
  // that offers a press.
  QAccessibleInterface* pressedControl() const {
    if (!isPlainLabel()) return nullptr;
    for (QAccessibleInterface* p = parent(); p && p->isValid(); p = p->parent()) {
      const QAccessible::Role role = p->role();
      if (role == QAccessible::Dialog || role == QAccessible::PageTab || role == QAccessible::Window ||
          role == QAccessible::Application)
        return nullptr;
      QAccessibleActionInterface* actions = p->actionInterface();
      if (actions && actions->actionNames().contains(pressAction())) return p;
    }
    return nullptr;
  }
  // The actions an item names in its `accessibleActions` and carries out in
  // its doAccessibleAction(name), beside the toolkit's own.
  QStringList ownActions() const { return item()->property("accessibleActions").toStringList(); }
  QString shownText() const {
    const QString shown = item()->property("text").toString();
    return shown.isEmpty() ? QAccessibleQuickItem::text(QAccessible::Name) : shown;
  }

  // Popups above a modal one (a drop-down's list, a tool tip) stay readable.
  bool isBehindModalPopup() const {
    QQuickItem* layer = popupLayerOf(item()->window());
    return layer && showsModalPopup(layer) && !isUnder(item(), layer);
  }
};

// Factories are asked for each class of an object, the most derived first,
// before Qt Quick's own is asked for the class QQuickItem: answering for the
// first class asked wins over it whatever the order the two were installed in.
QAccessibleInterface* accessibleQuickItem(const QString&, QObject* object) {
  auto* item = qobject_cast<QQuickItem*>(object);
  // The same items Qt Quick makes accessible: those with Accessible properties.
  if (!item || !isAccessibleItem(item)) return nullptr;
  return new AccessibleQuickItem(item);
}

}  // namespace

void installAccessibleItems() {
  static const bool installed = [] {
    QAccessible::installFactory(accessibleQuickItem);
    return true;
  }();
  (void)installed;
}

}  // namespace quilvo
