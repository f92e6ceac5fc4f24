// The edit-sale screen through its real QML, opened from a sale card: line
// quantities, the empty state, the add-product dialog, the day picker (time
// of day kept, in zones west and east of UTC and across a DST change), saving
// under the same key, leaving without saving, and deleting with confirmation.

#include "screens/edit_sale_screen.h"

#include <QPointer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QtTest>

#include "brimlo/brimlo_impl.h"
#include "start_up.h"
#include "support/accessible_tree.h"
#include "support/app_test_env.h"
#include "support/scoped_time_zone.h"
#include "support/screen_fixtures.h"

using brimlo::DateTime;
using quilvo::testing::AppTestEnvironment;
using quilvo::testing::AppTestWindow;
using quilvo::testing::item;
using quilvo::testing::makeProduct;
using quilvo::testing::makeSale;
using quilvo::testing::sceneRect;
using quilvo::testing::ScopedTimeZone;
using quilvo::testing::shownAccessibleNames;

namespace {

// Items are found by object name. A lookup inside the screen passes `root`, because names such as
// `quantityLabel` occur in more than one line card; dialog controls are looked up without one,
// since an open popup's items sit in the window's overlay and not under the screen. A missing
// `text` property reads as an empty string rather than an error.
QString text(AppTestWindow& window, const QString& name, QQuickItem* root = nullptr) {
  return item(window, name, root)->property("text").toString();
}

// The sales box holds, in key order: "first" (1 March), "edited" (5 March,
// two lines: Café x1 at 2 with cost 1.5, Pan x3 at 1.5 with cost 0.8) and
// "last" (2 March). The card of "edited" is the newest, so row 0.
std::int64_t seedThreeSales(AppTestEnvironment& env,
                            DateTime editedDate = DateTime::local(2024, 3, 5, 14, 25, 36, 789)) {
  auto box = env.salesBox();
  // Each add is awaited before the next one starts, so the keys follow the order of these calls
  // and "edited" ends at position 1. The tests read it back with `storedAt(env, 1)`.
  env.await(box->add(makeSale({SaleItem("Té", 1, 0, 1)}, DateTime::local(2024, 3, 1, 9), "first")));
  // The numbers of a `SaleItem` are price, cost and quantity, in that order. This key is handed
  // back so that a test can check that saving did not move the sale to another one.
  const auto key = env.await(
      box->add(makeSale({SaleItem("Café", 2, 1.5, 1), SaleItem("Pan", 1.5, 0.8, 3)}, editedDate, "edited", "mesa 2")));
  env.await(box->add(makeSale({SaleItem("Zumo", 3, 1, 1)}, DateTime::local(2024, 3, 2, 9), "last")));
  return key;
}

// `position` counts in key order, not in the order of the cards: with the default dates "edited"
// is position 1 here but `saleCard_0` on the sales screen.
std::shared_ptr<Sale> storedAt(AppTestEnvironment& env, std::size_t position) {
  return env.salesBox()->getAt(position).recordAs<Sale>();
}

// Opens the newest sale's card; gives the edit screen.
QQuickItem* openNewestSale(AppTestWindow& window) {
  clickOnceShown(window, "saleCard_0");
  if (!waitForRoute(window, "/edit_sale")) throw std::runtime_error("not on /edit_sale");
  return window.currentScreen();
}

// A dialog or picker of the screen, by the screen's property naming it.
QObject* popup(QQuickItem* screen, const char* property) {
  // The result is a plain `QObject`, as a Qt Quick popup is not an item. Its `opened` and
  // `visible` states are therefore read through `property()`. An unknown property name gives a
  // null pointer, which the next line turns into a clear failure.
  auto* found = screen->property(property).value<QObject*>();
  if (!found) throw std::runtime_error(std::string("no popup ") + property);
  return found;
}

// Cards are named by their present row, so the same call gives another product after a removal.
// Tests look the card up again for each use instead of keeping the pointer, which may be stale
// once the list has changed.
QQuickItem* line(AppTestWindow& window, QQuickItem* screen, int row) {
  return item(window, "lineCard_" + QString::number(row), screen);
}

// The three seeded sales and a catalogue of `products`, with the newest sale
// open on the edit screen.
struct NewestSaleOpen {
  explicit NewestSaleOpen(const std::vector<std::shared_ptr<Product>>& products) {
    seedThreeSales(env);
    for (const auto& product : products) env.await(env.productsBox()->add(product));
    window = std::make_unique<AppTestWindow>(env);
    screen = openNewestSale(*window);
    addDialog = popup(screen, "addDialog");
  }

  AppTestEnvironment env;
  std::unique_ptr<AppTestWindow> window;  // made once the catalogue is stored
  QQuickItem* screen = nullptr;
  QObject* addDialog = nullptr;
};

}  // namespace

class EditSaleScreenTest : public QObject {
  Q_OBJECT

 private slots:
  void quantitiesAndEmptyState() {
    AppTestEnvironment env;
    seedThreeSales(env);
    AppTestWindow window(env);
    QQuickItem* screen = openNewestSale(window);
    QCOMPARE(text(window, "revenueText", screen), QStringLiteral("$6.50"));
    QCOMPARE(text(window, "profitText", screen), QStringLiteral("$2.60"));
    QCOMPARE(text(window, "saleDayText", screen), QStringLiteral("2024-03-05"));
    QCOMPARE(text(window, "commentField", screen), QStringLiteral("mesa 2"));

    window.click(item(window, "minusButton", line(window, screen, 0)));  // at 1: nothing
    QCOMPARE(text(window, "quantityLabel", line(window, screen, 0)), QStringLiteral("1"));
    window.click(item(window, "plusButton", line(window, screen, 0)));
    window.click(item(window, "minusButton", line(window, screen, 1)));
    QCOMPARE(text(window, "quantityLabel", line(window, screen, 0)), QStringLiteral("2"));
    QCOMPARE(text(window, "quantityLabel", line(window, screen, 1)), QStringLiteral("2"));
    QCOMPARE(text(window, "revenueText", screen), QStringLiteral("$7.00"));

    window.click(item(window, "removeButton", line(window, screen, 0)));
    QCOMPARE(item(window, "lineList", screen)->property("count").toInt(), 1);
    window.click(item(window, "removeButton", line(window, screen, 0)));
    QTRY_VERIFY(item(window, "emptyState", screen)->isVisible());
    QVERIFY(!item(window, "addItemFab", screen)->isVisible());
    QCOMPARE(text(window, "revenueText", screen), QStringLiteral("$0.00"));

    window.click(item(window, "saveFabButton", screen));
    QTRY_COMPARE(item(window, "messageBar")->property("text").toString(),
                 QStringLiteral("La venta debe tener al menos un producto"));
    QCOMPARE(window.navigator().currentRoute(), QStringLiteral("/edit_sale"));
    QCOMPARE(storedAt(env, 1)->items().size(), std::size_t(2));
  }

  // Adding a product twice gives two lines; saving keeps key, id and place,
  // and the sale comes back the same from the file.
  void addProductsAndSave() {
    AppTestEnvironment env;
    const auto key = seedThreeSales(env);
    env.await(env.productsBox()->add(makeProduct("Leche", 1.25, 0.5)));
    env.await(env.productsBox()->add(makeProduct("Bollo", 2, std::nullopt)));
    {
      AppTestWindow window(env);
      QQuickItem* screen = openNewestSale(window);
      auto* state = screen->property("state").value<quilvo::EditSaleScreenState*>();
      QVERIFY(state);
      QObject* dialog = popup(screen, "addDialog");

      window.click(item(window, "addItemFabButton", screen));
      QTRY_VERIFY(dialog->property("opened").toBool());
      QCOMPARE(item(window, "productCombo")->property("model").toStringList(),
               (QStringList{"Leche - $1.25", "Bollo - $2.00"}));
      QVERIFY(!item(window, "dialogMinusButton")->isEnabled());
      window.click(item(window, "dialogPlusButton"));
      window.click(item(window, "dialogPlusButton"));
      window.click(item(window, "dialogMinusButton"));
      QCOMPARE(text(window, "dialogQuantityLabel"), QStringLiteral("2"));
      window.click(item(window, "dialogAddButton"));
      QTRY_VERIFY(!dialog->property("visible").toBool());

      // Each opening starts again from the first product and 1; Cancelar adds nothing.
      window.click(item(window, "addItemFabButton", screen));
      QTRY_VERIFY(dialog->property("opened").toBool());
      QCOMPARE(text(window, "dialogQuantityLabel"), QStringLiteral("1"));
      QCOMPARE(item(window, "productCombo")->property("currentIndex").toInt(), 0);
      window.click(item(window, "dialogCancelButton"));
      QTRY_VERIFY(!dialog->property("visible").toBool());
      QCOMPARE(state->editableItems().size(), std::size_t(3));

      window.click(item(window, "addItemFabButton", screen));
      QTRY_VERIFY(dialog->property("opened").toBool());
      QMetaObject::invokeMethod(item(window, "productCombo"), "activated", Q_ARG(int, 1));
      window.click(item(window, "dialogAddButton"));
      QTRY_VERIFY(!dialog->property("visible").toBool());
      window.click(item(window, "addItemFabButton", screen));
      QTRY_VERIFY(dialog->property("opened").toBool());
      window.click(item(window, "dialogAddButton"));  // Leche again: a second line
      QTRY_VERIFY(!dialog->property("visible").toBool());
      QCOMPARE(item(window, "lineList", screen)->property("count").toInt(), 5);

      item(window, "commentField", screen)->setProperty("text", QStringLiteral("  para llevar \n"));
      window.click(item(window, "saveFabButton", screen));
      QVERIFY(waitForRoute(window, "/"));
      QTRY_COMPARE(item(window, "messageBar")->property("text").toString(), QStringLiteral("Venta actualizada"));
      // The sales screen loaded again: the card shows the new lines.
      QTRY_COMPARE(item(window, "saleCard_0")->property("moreItems").toString(), QStringLiteral("+3 más..."));
    }
    env.await(brimlo::Brimlo().close());
    env.await(quilvo::reopenDatabase(brimlo::Brimlo(), env.platform()));
    QCOMPARE(env.salesBox()->length(), std::size_t(3));
    const auto saved = storedAt(env, 1);
    QCOMPARE(saved->key(), std::optional<brimlo::BoxKey>(brimlo::BoxKey(key)));
    QCOMPARE(saved->id(), std::string("edited"));
    QCOMPARE(saved->comment(), std::string("para llevar"));
    QCOMPARE(saved->date(), DateTime::local(2024, 3, 5, 14, 25, 36, 789));
    std::vector<std::tuple<std::string, double, double, std::int64_t>> lines;
    for (const auto& l : saved->items()) lines.emplace_back(l.productName(), l.price(), l.cost(), l.quantity());
    const decltype(lines) expected{{"Café", 2, 1.5, 1},
                                   {"Pan", 1.5, 0.8, 3},
                                   {"Leche", 1.25, 0.5, 2},
                                   {"Bollo", 2, 0, 1},
                                   {"Leche", 1.25, 0.5, 1}};
    QVERIFY(lines == expected);
    QCOMPARE(storedAt(env, 0)->id(), std::string("first"));
    QCOMPARE(storedAt(env, 2)->id(), std::string("last"));
  }

  // A screen reader finds the dialog's "Agregar" alone while the dialog shows (the screen behind
  // takes no input), and the drop-down's entries above it; the screen's own once it closes.
  void screenBehindTheDialogDoesNotShowToScreenReaders() {
    NewestSaleOpen opened({makeProduct("Leche", 1.25, 0.5)});
    AppTestWindow& window = *opened.window;
    QQuickItem* screen = opened.screen;
    QObject* dialog = opened.addDialog;
    const auto shownButtons = [&] { return shownAccessibleNames(&window.window(), QAccessible::Button); };
    QCOMPARE(shownButtons().count("Agregar"), 1);
    QVERIFY(shownButtons().contains("Eliminar venta"));

    window.click(item(window, "addItemFabButton", screen));
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(shownButtons().count("Agregar"), 1);
    QVERIFY(!shownButtons().contains("Eliminar venta"));
    QVERIFY(shownButtons().contains("Cancelar"));
    QObject* list = item(window, "productCombo")->property("popup").value<QObject*>();
    QVERIFY(QMetaObject::invokeMethod(list, "open"));
    QTRY_VERIFY(list->property("opened").toBool());
    QVERIFY(shownAccessibleNames(&window.window(), QAccessible::ListItem).contains("Leche - $1.25"));
    QVERIFY(QMetaObject::invokeMethod(list, "close"));

    window.click(item(window, "dialogCancelButton"));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QVERIFY(shownButtons().contains("Eliminar venta"));
    QCOMPARE(shownButtons().count("Agregar"), 1);
  }

  // The add-product dialog with the keyboard: Escape closes it, Enter adds.
  void addDialogByKeyboard() {
    NewestSaleOpen opened({makeProduct("Leche", 1.25, 0.5)});
    AppTestWindow& window = *opened.window;
    QQuickItem* screen = opened.screen;
    QObject* dialog = opened.addDialog;
    window.click(item(window, "addItemFabButton", screen));
    QTRY_VERIFY(dialog->property("opened").toBool());
    QTest::keyClick(&window.window(), Qt::Key_Escape);
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(item(window, "lineList", screen)->property("count").toInt(), 2);
    QCOMPARE(window.navigator().currentRoute(), QStringLiteral("/edit_sale"));

    window.click(item(window, "addItemFabButton", screen));
    QTRY_VERIFY(dialog->property("opened").toBool());
    QTest::keyClick(&window.window(), Qt::Key_Return);
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(item(window, "lineList", screen)->property("count").toInt(), 3);
  }

  // The product list drops down on a background drawn without a layer
  // effect, which the software renderer would leave see-through over the
  // dialog; its entries read as the drop-down shows them.
  void productListDropsDownOpaque() {
    NewestSaleOpen opened({makeProduct("Leche", 1.25, 0.5), makeProduct("Bollo", 2, std::nullopt)});
    AppTestWindow& window = *opened.window;
    window.click(item(window, "addItemFabButton", opened.screen));
    QTRY_VERIFY(opened.addDialog->property("opened").toBool());
    QQuickItem* combo = item(window, "productCombo");
    window.click(combo);
    auto* list = combo->property("popup").value<QObject*>();
    QTRY_VERIFY(list->property("opened").toBool());
    auto* background = list->property("background").value<QQuickItem*>();
    QVERIFY(background);
    QQmlExpression layered(qmlContext(background), background, QStringLiteral("layer.enabled"));
    QCOMPARE(layered.evaluate().toBool(), false);
    QCOMPARE(background->property("color").value<QColor>().alpha(), 255);
    QCOMPARE(combo->property("displayText").toString(), QStringLiteral("Leche - $1.25"));
  }

  void emptyCatalogueOpensNoDialog() {
    AppTestEnvironment env;
    seedThreeSales(env);
    AppTestWindow window(env);
    QQuickItem* screen = openNewestSale(window);
    window.click(item(window, "addItemFabButton", screen));
    QTRY_COMPARE(item(window, "messageBar")->property("text").toString(),
                 QStringLiteral("No hay productos disponibles"));
    QVERIFY(!popup(screen, "addDialog")->property("visible").toBool());
  }

  // Picking a day keeps the time of day and drops the fraction of a second,
  // in the local zone, whichever it is.
  void changeTheDay_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("pick");
    QTest::newRow("UTC") << QByteArray("UTC") << QDate(2024, 3, 10);
    QTest::newRow("Mexico City") << QByteArray("America/Mexico_City") << QDate(2024, 3, 10);
    QTest::newRow("New York, across the DST start") << QByteArray("America/New_York") << QDate(2024, 3, 12);
    QTest::newRow("Madrid, across the DST start") << QByteArray("Europe/Madrid") << QDate(2024, 4, 2);
    QTest::newRow("Auckland, across the DST end") << QByteArray("Pacific/Auckland") << QDate(2024, 4, 9);
    QTest::newRow("Tokyo, a year back") << QByteArray("Asia/Tokyo") << QDate(2023, 3, 5);
  }
  void changeTheDay() {
    QFETCH(QByteArray, zone);
    QFETCH(QDate, pick);
    ScopedTimeZone tz(zone);
    AppTestEnvironment env;
    seedThreeSales(env);
    AppTestWindow window(env);
    QQuickItem* screen = openNewestSale(window);
    QObject* picker = popup(screen, "dayPicker");

    window.click(item(window, "saleDayButton", screen));
    QTRY_VERIFY(picker->property("opened").toBool());
    QCOMPARE(text(window, "dayPickerSelectionText"), QStringLiteral("mar, 5 de marzo de 2024"));
    const QString dayName = "day_" + pick.toString(Qt::ISODate);
    QQuickItem* calendar = item(window, "dayPickerCalendar");
    QMetaObject::invokeMethod(calendar, "showMonthOf", Q_ARG(QVariant, pick.toString(Qt::ISODate)));
    QTRY_VERIFY(window.find(dayName, calendar) != nullptr);
    QQuickItem* cell = item(window, dayName, calendar);
    // The cell sits in its weekday's column (Monday first).
    QCOMPARE(int(cell->x() / cell->width() + 0.5), pick.dayOfWeek() - 1);
    window.click(cell);
    window.click(item(window, "dayPickerAcceptButton"));
    QTRY_VERIFY(!picker->property("visible").toBool());
    QCOMPARE(text(window, "saleDayText", screen), pick.toString(Qt::ISODate));

    window.click(item(window, "saveFabButton", screen));
    QTRY_COMPARE(storedAt(env, 1)->date(), DateTime::local(pick.year(), pick.month(), pick.day(), 14, 25, 36));
  }

  // The same day again drops the fraction, unless the sale is at midnight:
  // then nothing changes. Cancelar, on the left of Aceptar as in the
  // screen's other dialogs, changes nothing.
  void sameDayAndCancel() {
    for (const auto& [date, kept] :
         {std::pair{DateTime::local(2024, 3, 5, 14, 25, 36, 789), DateTime::local(2024, 3, 5, 14, 25, 36)},
          std::pair{DateTime::local(2024, 3, 5), DateTime::local(2024, 3, 5)}}) {
      AppTestEnvironment env;
      seedThreeSales(env, date);
      AppTestWindow window(env);
      QQuickItem* screen = openNewestSale(window);
      QObject* picker = popup(screen, "dayPicker");
      window.click(item(window, "saleDayButton", screen));
      QTRY_VERIFY(picker->property("opened").toBool());
      QVERIFY(sceneRect(item(window, "dayPickerCancelButton")).right() <=
              sceneRect(item(window, "dayPickerAcceptButton")).left());
      window.click(item(window, "dayPickerCancelButton"));
      QTRY_VERIFY(!picker->property("visible").toBool());
      window.click(item(window, "saleDayButton", screen));
      QTRY_VERIFY(picker->property("opened").toBool());
      window.click(item(window, "dayPickerAcceptButton"));  // the preselected day
      QTRY_VERIFY(!picker->property("visible").toBool());
      window.click(item(window, "saveFabButton", screen));
      QVERIFY(waitForRoute(window, "/"));  // saved, and back on the list
      QCOMPARE(storedAt(env, 1)->date(), kept);
    }
  }

  // A sale dated outside the selectable days (a wrong clock): nothing is
  // chosen, the nearest month is shown, and "Aceptar" waits for a tap.
  void saleDatedOutsideThePickableDays() {
    AppTestEnvironment env;
    seedThreeSales(env, DateTime::local(2019, 6, 1, 10));
    AppTestWindow window(env);
    // Sorted newest first, the 2019 sale is the last card.
    clickOnceShown(window, "saleCard_2");
    QVERIFY(waitForRoute(window, "/edit_sale"));
    QQuickItem* screen = window.currentScreen();
    QCOMPARE(text(window, "saleDayText", screen), QStringLiteral("2019-06-01"));
    QObject* picker = popup(screen, "dayPicker");
    window.click(item(window, "saleDayButton", screen));
    QTRY_VERIFY(picker->property("opened").toBool());
    QVERIFY(!item(window, "dayPickerAcceptButton")->isEnabled());
    QCOMPARE(text(window, "dayPickerSelectionText"), QStringLiteral("Elige un día"));
    QTRY_VERIFY(window.find("day_2020-01-01") != nullptr);
    QVERIFY(item(window, "day_2020-01-01")->isVisible());
    QCOMPARE(window.find("day_2019-12-31"), nullptr);
    window.click(item(window, "day_2020-01-02"));
    QVERIFY(item(window, "dayPickerAcceptButton")->isEnabled());
  }

  void backArrowStoresNothing() {
    AppTestEnvironment env;
    seedThreeSales(env);
    const auto before = storedAt(env, 1);
    AppTestWindow window(env);
    QQuickItem* screen = openNewestSale(window);
    window.click(item(window, "plusButton", line(window, screen, 0)));
    window.click(item(window, "removeButton", line(window, screen, 1)));
    item(window, "commentField", screen)->setProperty("text", QStringLiteral("otro"));
    window.click(item(window, "backButton", screen));
    QVERIFY(waitForRoute(window, "/"));
    QCOMPARE(storedAt(env, 1), before);
    QCOMPARE(before->items().size(), std::size_t(2));
    QCOMPARE(before->items()[0].quantity(), std::int64_t(1));
  }

  void deleteAfterConfirmation() {
    AppTestEnvironment env;
    seedThreeSales(env);
    AppTestWindow window(env);
    QQuickItem* screen = openNewestSale(window);
    QPointer<QObject> dialog = popup(screen, "deleteDialog");

    window.click(item(window, "deleteSaleButton", screen));
    QTRY_VERIFY(dialog->property("opened").toBool());
    window.click(item(window, "deleteCancelButton"));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(env.salesBox()->length(), std::size_t(3));

    window.click(item(window, "deleteSaleButton", screen));
    QTRY_VERIFY(dialog->property("opened").toBool());
    window.click(item(window, "deleteConfirmButton"));
    QVERIFY(waitForRoute(window, "/"));
    QVERIFY(!dialog || !dialog->property("visible").toBool());  // closed, and gone with its screen
    QTRY_COMPARE(item(window, "messageBar")->property("text").toString(), QStringLiteral("Venta eliminada"));
    QTRY_COMPARE(env.salesBox()->length(), std::size_t(2));
    QCOMPARE(storedAt(env, 0)->id(), std::string("first"));
    QCOMPARE(storedAt(env, 1)->id(), std::string("last"));
    QCOMPARE(item(window, "salesList")->property("count").toInt(), 2);
    QCOMPARE(item(window, "saleCard_0")->property("saleId").toString(), QStringLiteral("last"));
  }
};

QTEST_MAIN(EditSaleScreenTest)
#include "edit_sale_screen_test.moc"
