#pragma once

// Helpers of the screen tests: records built in one line, typing into a window.

#include <QQuickItem>
#include <QWindow>
#include <QtTest>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "models/producto.h"
#include "models/sale.h"
#include "support/app_test_env.h"

namespace quilvo::testing {

/// A sale of `items` on the local date and time given, with `id` and `comment`.
inline std::shared_ptr<Sale> makeSale(std::vector<SaleItem> items, brimlo::DateTime date, std::string id,
                                      std::string comment = {}) {
  return Sale::create(std::move(items), date, std::move(id), std::move(comment));
}

/// One unit of a line called `name` at `price` (cost 0) on 1 March 2024 at noon.
inline std::shared_ptr<Sale> makeSimpleSale(const std::string& name, double price, const std::string& id,
                                            brimlo::DateTime date = brimlo::DateTime::local(2024, 3, 1, 12)) {
  return makeSale({SaleItem(name, price, 0, 1)}, date, id);
}

inline std::shared_ptr<Product> makeProduct(std::string name, double price, std::optional<double> cost = {}) {
  return std::make_shared<Product>(std::move(name), price, cost);
}

/// The item named `objectName` under `root` (the window by default); throws
/// when there is none, which fails the test instead of crashing it.
inline QQuickItem* item(AppTestWindow& window, const QString& objectName, QQuickItem* root = nullptr) {
  QQuickItem* found = window.find(objectName, root);
  if (!found) throw std::runtime_error("no item named " + objectName.toStdString());
  return found;
}

/// Where `item` is drawn in its window, its transforms included.
inline QRectF sceneRect(const QQuickItem* item) {
  return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

/// Whether `item` is drawn whole inside `viewport`, top to bottom (a
/// scrolled page's visible part, say).
inline bool shownWithin(const QQuickItem* viewport, const QQuickItem* item) {
  const QRectF shown = sceneRect(viewport), at = sceneRect(item);
  return at.top() >= shown.top() - 0.5 && at.bottom() <= shown.bottom() + 0.5;
}

/// The named control that holds the keyboard focus (the focus may sit on an
/// unnamed inner part of it, e.g. a text field's input).
inline QString focusedName(AppTestWindow& window) {
  for (QQuickItem* at = window.window().activeFocusItem(); at; at = at->parentItem())
    if (!at->objectName().isEmpty()) return at->objectName();
  return {};
}

/// Presses Tab (Shift+Tab with Qt::ShiftModifier) at most `most` times until
/// the control named `name` has the focus; whether it got there.
inline bool tabTo(AppTestWindow& window, const QString& name, int most = 12,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  for (int i = 0; i < most && focusedName(window) != name; ++i)
    QTest::keyClick(&window.window(), Qt::Key_Tab, modifiers);
  return focusedName(window) == name;
}

/// How long the tests let a message bar show (MessageBar's
/// showingMilliseconds, four seconds in the program) when they wait for it
/// to hide.
inline constexpr int kShortMessageMs = 100;

/// Whether `item` shows at rest where it is drawn: no screen transition
/// runs, and it and every item above it are visible and fully opaque (the
/// screens' and the cards' entrances end at full opacity, in place).
inline bool shownAtRest(AppTestWindow& window, const QQuickItem* item) {
  if (!window.stackIdle()) return false;
  for (const QQuickItem* at = item; at; at = at->parentItem()) {
    if (!at->isVisible() || at->opacity() < 1.0) return false;
  }
  return true;
}

/// Clicks the item named `objectName` once it shows at rest; throws when it
/// never does within the usual five seconds.
inline void clickOnceShown(AppTestWindow& window, const QString& objectName, QQuickItem* root = nullptr) {
  QQuickItem* target = nullptr;
  const bool shown = QTest::qWaitFor([&] {
    target = window.find(objectName, root);
    return target && shownAtRest(window, target);
  });
  if (!shown) throw std::runtime_error(objectName.toStdString() + " did not come to rest");
  window.click(target);
}

/// Waits for the stack to show `route` with no transition running; false
/// when it does not within five seconds.
inline bool waitForRoute(AppTestWindow& window, const QString& route) {
  return QTest::qWaitFor([&] { return window.navigator().currentRoute() == route && window.stackIdle(); });
}

/// Types `text` (ASCII) into whatever has the focus in `window`.
inline void typeText(QWindow* window, const char* text) {
  for (const char* c = text; *c; ++c) QTest::keyClick(window, *c);
}

}  // namespace quilvo::testing
