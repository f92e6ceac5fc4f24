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

/// Types `text` (ASCII) into whatever has the focus in `window`.
inline void typeText(QWindow* window, const char* text) {
  for (const char* c = text; *c; ++c) QTest::keyClick(window, *c);
}

}  // namespace quilvo::testing
