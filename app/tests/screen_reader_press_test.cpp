// A screen reader's press on a button does what a click does, whether the
// button is a tool button, a floating button, a sale card or a dialog's text
// button: the QML gives none of them a press handler of its own.

#include <QAccessible>
#include <QtTest>

#include "support/app_test_env.h"
#include "support/screen_fixtures.h"

using quilvo::testing::AppTestEnvironment;
using quilvo::testing::AppTestWindow;
using quilvo::testing::item;
using quilvo::testing::makeProduct;
using quilvo::testing::makeSimpleSale;

namespace {

// Presses `target` as a screen reader does; false when it offers no press.
bool pressLikeAScreenReader(QQuickItem* target) {
  // The query may give null, and so may the node's action interface. Both cases end in the return
  // of false below instead of a null dereference.
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(target);
  QAccessibleActionInterface* actions = node ? node->actionInterface() : nullptr;
  // The name check has to come before the press: doAction() returns nothing, so an action the
  // control does not offer could not be told from one that worked.
  if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction())) return false;
  actions->doAction(QAccessibleActionInterface::pressAction());
  return true;
}

}  // namespace

class ScreenReaderPressTest : public QObject {
  Q_OBJECT

 private slots:
  // openedDialog names the property of the screen that holds the dialog. It is empty for the rows
  // whose press navigates and opens none.
  void pressClicks_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("routeAfter");
    QTest::addColumn<QString>("openedDialog");
    QTest::newRow("the back arrow") << "/products"
                                    << "backButton"
                                    << "/"
                                    << "";
    QTest::newRow("a floating button") << "/products"
                                       << "addProductButton"
                                       << "/products"
                                       << "dialog";
    QTest::newRow("a sale card") << "/"
                                 << "saleCard_0"
                                 << "/edit_sale"
                                 << "";
    QTest::newRow("the header's delete button") << "/edit_sale"
                                                << "deleteSaleButton"
                                                << "/edit_sale"
                                                << "deleteDialog";
  }
  void pressClicks() {
    QFETCH(QString, route);
    QFETCH(QString, button);
    QFETCH(QString, routeAfter);
    QFETCH(QString, openedDialog);
    AppTestEnvironment env;
    env.await(env.productsBox()->add(makeProduct("pan", 1.5)));
    env.await(env.salesBox()->add(makeSimpleSale("pan", 1.5, "one")));
    AppTestWindow window(env);
    QTRY_VERIFY(window.find("saleCard_0"));
    // The edit screen needs a sale to edit and pushRoute(route) passes no arguments, so that route
    // is reached through the card. The start route "/" needs no step at all.
    if (route == "/edit_sale") {
      window.click(item(window, "saleCard_0"));
    } else if (route != "/") {
      window.navigator().pushRoute(route);
    }
    QTRY_VERIFY(window.stackIdle());
    QCOMPARE(window.navigator().currentRoute(), route);
    // Held from before the press, so that the dialog is read from the screen on which the button
    // was pressed.
    QQuickItem* screen = window.currentScreen();

    QVERIFY(pressLikeAScreenReader(item(window, button, screen)));
    QTRY_VERIFY(window.stackIdle());
    QCOMPARE(window.navigator().currentRoute(), routeAfter);
    if (!openedDialog.isEmpty()) {
      // An unknown property or one holding no object gives null here, which the next check reports
      // before anything is read from it.
      QObject* dialog = screen->property(openedDialog.toUtf8().constData()).value<QObject*>();
      QVERIFY(dialog);
      QTRY_VERIFY(dialog->property("opened").toBool());
    }
  }

  // A dialog's "Cancelar" closes it, as its click does.
  void pressOnADialogButtonCloses() {
    AppTestEnvironment env;
    env.await(env.salesBox()->add(makeSimpleSale("pan", 1.5, "one")));
    AppTestWindow window(env);
    QTRY_VERIFY(window.find("saleCard_0"));
    window.click(item(window, "saleCard_0"));
    QTRY_VERIFY(window.stackIdle());
    QQuickItem* screen = window.currentScreen();
    // The dialog is opened by an ordinary click, so that only its own button is tried with the
    // screen reader's press.
    window.click(item(window, "deleteSaleButton", screen));
    QObject* dialog = screen->property("deleteDialog").value<QObject*>();
    QTRY_VERIFY(dialog->property("opened").toBool());

    QVERIFY(pressLikeAScreenReader(item(window, "deleteCancelButton")));
    // A popup stops being "opened" as soon as its exit transition starts, but stays "visible"
    // until that has ended. Waiting for the latter proves that it is really gone.
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(window.navigator().currentRoute(), QStringLiteral("/edit_sale"));
    // Closing alone would also fit a press on the confirming button. The sale still in the box and
    // the unchanged route tell the two apart.
    QCOMPARE(env.salesBox()->length(), std::size_t(1));
  }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so its moc output
// has to be included after it.
QTEST_MAIN(ScreenReaderPressTest)
#include "screen_reader_press_test.moc"
