// Shots of the sales screen, its date-range picker, the new-sale screen and
// the product list.

#include <QDate>
#include <QQuickItem>
#include <QtTest>
#include <cerrno>
#include <stdexcept>

#include "screenshots.h"

namespace {

// The screen's C++ state (the `state` property of SalesScreen.qml and the others).
QObject* stateOf(QQuickItem* screen) {
  // A missing screen and a missing or null property both end in the throw below.
  auto* state = screen ? screen->property("state").value<QObject*>() : nullptr;
  if (!state) throw std::runtime_error("the screen has no state");
  return state;
}

QQuickItem* required(quilvo::shots::ShotContext& shot, const QString& name, QQuickItem* root = nullptr) {
  QQuickItem* item = shot.find(name, root);
  if (!item) throw std::runtime_error("no item " + name.toStdString());
  return item;
}

}  // namespace

QUILVO_SHOT(sales_empty) {
  auto box = shot.env().salesBox();
  shot.env().await(box->deleteAll(box->keys()));
  // The window loaded its sales before they were deleted, so the screen is told to read the box
  // again.
  QMetaObject::invokeMethod(stateOf(shot.currentScreen()), "_loadSales");
  shot.settle();
  shot.save("sales_empty");
}

QUILVO_SHOT(sales_with_sales) {
  // With eight sample sales that is at most 300 + 8 × 100 = 1100 ms, which leaves some margin.
  shot.settle(1600);  // the cards' entrance lasts up to 300 ms + 100 ms per position
  shot.save("sales_with_sales");
}

QUILVO_SHOT(sales_with_search) {
  QQuickItem* field = required(shot, "searchField");
  // Sets the text directly, without key events or focus. The sample data has "Café con leche" and
  // "Cafetería del barrio" to look for.
  field->setProperty("text", QStringLiteral("caf"));
  shot.settle(1600);
  shot.save("sales_with_search");
}

QUILVO_SHOT(sales_with_date_range) {
  // Five sample sales fall on 1 to 8 March, two of them on the end days; those of 12, 15 and 20
  // March lie outside.
  QMetaObject::invokeMethod(stateOf(shot.currentScreen()), "setDateRange", Q_ARG(QDate, QDate(2024, 3, 1)),
                            Q_ARG(QDate, QDate(2024, 3, 8)));
  shot.settle(1600);
  shot.save("sales_with_date_range");
}

QUILVO_SHOT(sales_date_range_picker) {
  shot.click(required(shot, "dateRangeButton"));
  shot.settle();
  auto* picker = shot.currentScreen()->property("datePicker").value<QObject*>();
  auto* selection = picker ? picker->property("selection").value<QObject*>() : nullptr;
  if (!selection) throw std::runtime_error("no date-range picker");
  // The range runs from the first of the current month to today, so the picture depends on the day
  // of the run. On the first, both picks are the same day.
  const QDate today = QDate::currentDate();
  const QDate first(today.year(), today.month(), 1);
  QMetaObject::invokeMethod(selection, "pickDay", Q_ARG(QString, first.toString(Qt::ISODate)));
  QMetaObject::invokeMethod(selection, "pickDay", Q_ARG(QString, today.toString(Qt::ISODate)));
  shot.settle();
  shot.save("sales_date_range_picker");
}

QUILVO_SHOT(cart_with_products) {
  shot.click(required(shot, "newSaleButton"));
  shot.settle();
  QQuickItem* cart = shot.currentScreen();
  // Row 1 is listed twice to press its plus button twice. The button is looked up inside its row,
  // because a search of the whole window would stop at the first plusButton.
  for (const char* row : {"cartProduct_0", "cartProduct_1", "cartProduct_1", "cartProduct_3"})
    shot.click(required(shot, "plusButton", required(shot, row, cart)));
  required(shot, "commentField", cart)->setProperty("text", QStringLiteral("Mesa 4, para llevar"));
  shot.settle();
  shot.save("cart_with_products");
}

// Back on the sales screen after a sale was saved: the new card on top, the
// totals right under the title bar.
QUILVO_SHOT(sales_after_a_sale) {
  shot.click(required(shot, "newSaleButton"));
  shot.settle();
  QQuickItem* cart = shot.currentScreen();
  shot.click(required(shot, "plusButton", required(shot, "cartProduct_0", cart)));
  shot.click(required(shot, "saveSaleButton", cart));
  shot.settle(1600);
  shot.save("sales_after_a_sale");
}

// A save that the full disk refused: the cart and comment stay, with the red bar.
QUILVO_SHOT(cart_save_failed) {
  shot.click(required(shot, "newSaleButton"));
  shot.settle();
  QQuickItem* cart = shot.currentScreen();
  for (const char* row : {"cartProduct_0", "cartProduct_2"})
    shot.click(required(shot, "plusButton", required(shot, row, cart)));
  required(shot, "commentField", cart)->setProperty("text", QStringLiteral("Mesa 2"));
  shot.disk().failNth(brimlo::FaultOp::Write, 1, "sales.brimlo", ENOSPC);
  shot.click(required(shot, "saveSaleButton", cart));
  shot.settle();
  shot.save("cart_save_failed");
}

// Nothing picked yet: every quantity 0 and "Guardar Venta" disabled.
QUILVO_SHOT(cart_nothing_picked) {
  shot.click(required(shot, "newSaleButton"));
  shot.settle();
  shot.save("cart_nothing_picked");
}

QUILVO_SHOT(products_list) {
  shot.navigator().pushRoute("/products");
  shot.settle();
  shot.save("products_list");
}

QUILVO_SHOT(products_dialog) {
  shot.navigator().pushRoute("/products");
  shot.settle();
  // The row is found first, so that the edit button clicked is that row's own.
  shot.click(required(shot, "editButton", required(shot, "productRow_4", shot.currentScreen())));
  shot.settle();
  shot.save("products_dialog");
}
