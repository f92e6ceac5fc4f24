// Every action of the existing screens with the keyboard alone: Tab reaches
// it, Enter or Space triggers it, Esc leaves; Ctrl+F searches, Ctrl+N starts
// a new sale; the focused control is framed.

#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include "support/app_test_env.h"
#include "support/screen_fixtures.h"

using brimlo::DateTime;
using quilvo::testing::AppTestEnvironment;
using quilvo::testing::AppTestWindow;
using quilvo::testing::item;
using quilvo::testing::makeProduct;
using quilvo::testing::makeSimpleSale;

namespace {

// The later sale is added second, so it has the higher key and also the first card: `saleCard_0`
// is "newer" and `saleCard_1` is "older".
void seedSales(AppTestEnvironment& env) {
  env.await(env.salesBox()->add(makeSimpleSale("pan", 1, "older", DateTime::local(2024, 3, 1))));
  env.await(env.salesBox()->add(makeSimpleSale("café", 2, "newer", DateTime::local(2024, 3, 2))));
}

QQuickItem* focused(AppTestWindow& window) { return window.window().activeFocusItem(); }

// The named control that holds the keyboard focus (the focus may sit on an
// unnamed inner part of it, e.g. a text field's input).
QString focusedName(AppTestWindow& window) {
  // The search climbs from the focused item to the nearest ancestor with a name. Without any
  // focus, or without a named ancestor, the result is an empty string.
  for (QQuickItem* at = focused(window); at; at = at->parentItem())
    if (!at->objectName().isEmpty()) return at->objectName();
  return {};
}

// The key is pressed and released on the window, not on a chosen item, so it reaches the focused
// control or a shortcut just as a real key would.
void key(AppTestWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(&window.window(), key, modifiers);
}

}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void tabReachesEverySalesControlWithAVisibleFrame() {
    AppTestEnvironment env;
    seedSales(env);
    AppTestWindow window(env);
    // Tab moves on from the item that has the focus, so the walk starts only once the window has
    // given it to one.
    QTRY_VERIFY(focused(window));
    QStringList reached;
    // Twelve steps are more than the seven controls listed below. Neither the order nor a control
    // reached twice matters, only that each name turns up at some point.
    for (int i = 0; i < 12; ++i) {
      key(window, Qt::Key_Tab);
      const QString name = focusedName(window);
      reached << name;
      if (name != "searchField") {  // a text field shows its own caret and underline
        // The frame is looked for inside the item that really has the focus, which can be an inner
        // part of the named control.
        QQuickItem* ring = window.find("focusRing", focused(window));
        QVERIFY2(ring && ring->isVisible(), qPrintable("no visible focus on " + name));
      }
    }
    for (const char* name :
         {"menuButton", "exportButton", "searchField", "dateRangeButton", "saleCard_0", "saleCard_1", "newSaleButton"})
      QVERIFY2(reached.contains(name), qPrintable(name + QString(" not reached: ") + reached.join(", ")));
  }

  void shortcutsSearchAndStartANewSale() {
    AppTestEnvironment env;
    seedSales(env);
    // The new-sale screen needs a product to show; without it there would be no `cartProduct_0` to
    // tab to.
    env.await(env.productsBox()->add(makeProduct("pan", 1)));
    AppTestWindow window(env);
    QObject* state = window.currentScreen()->property("state").value<QObject*>();

    key(window, Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(focusedName(window), QStringLiteral("searchField"));
    quilvo::testing::typeText(&window.window(), "caf");
    QCOMPARE(state->property("searchText").toString(), QStringLiteral("caf"));

    // The search field still has the focus here, so this also shows that the shortcut works while
    // text is being typed.
    key(window, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(window.navigator().currentRoute(), QStringLiteral("/cart"));
    QTRY_VERIFY(window.stackIdle());
    // On the new sale: Tab to the plus button, Space picks one, Esc goes back.
    QQuickItem* plus = item(window, "plusButton", item(window, "cartProduct_0", window.currentScreen()));
    // The limit of eight keeps the loop from running on forever if the button cannot be reached;
    // the comparison after it then fails.
    for (int i = 0; i < 8 && focused(window) != plus; ++i) key(window, Qt::Key_Tab);
    QCOMPARE(focused(window), plus);
    // Space and then Return press the same focused button, so the quantity goes to 1 and then to
    // 2. It must therefore keep the focus after the first press.
    key(window, Qt::Key_Space);
    QCOMPARE(item(window, "quantityLabel", window.currentScreen())->property("text").toString(), QStringLiteral("1"));
    key(window, Qt::Key_Return);
    QCOMPARE(item(window, "quantityLabel", window.currentScreen())->property("text").toString(), QStringLiteral("2"));
    key(window, Qt::Key_Escape);
    QCOMPARE(window.navigator().currentRoute(), QStringLiteral("/"));
    QCOMPARE(env.salesBox()->length(), std::size_t(2));  // nothing stored
  }

  void enterAndSpaceTriggerButtonsAndCards() {
    AppTestEnvironment env;
    seedSales(env);
    AppTestWindow window(env);
    // Enter and Space each run an export once the one before has finished.
    QObject* csvExport = window.currentScreen()->property("csvExport").value<QObject*>();
    item(window, "exportButton")->forceActiveFocus(Qt::TabFocusReason);
    key(window, Qt::Key_Return);
    QTRY_COMPARE(env.fakes().share->calls.size(), std::size_t(1));
    // The share call can be recorded while the export is still running, so the end of the run is
    // awaited separately before the next key is sent.
    QTRY_VERIFY(!csvExport->property("running").toBool());
    key(window, Qt::Key_Space);
    QTRY_COMPARE(env.fakes().share->calls.size(), std::size_t(2));
    QTRY_VERIFY(!csvExport->property("running").toBool());

    // A card opens with Enter; Esc comes back.
    item(window, "saleCard_0")->forceActiveFocus(Qt::TabFocusReason);
    // This is the Enter key of the number pad, which Qt tells apart from `Key_Return`; the export
    // button above is tried with the latter.
    key(window, Qt::Key_Enter);
    QCOMPARE(window.navigator().currentRoute(), QStringLiteral("/edit_sale"));
    QTRY_VERIFY(window.stackIdle());
    key(window, Qt::Key_Escape);
    QCOMPARE(window.navigator().currentRoute(), QStringLiteral("/"));
    QTRY_VERIFY(window.stackIdle());

    // Delete is the swipe's counterpart.
    QQuickItem* card = item(window, "saleCard_0");
    // The id is checked first so that it is certain which sale the key removes. Unlike the button
    // on the edit screen, Delete asks for no confirmation: the box holds one sale straight after
    // it.
    QCOMPARE(card->property("saleId").toString(), QStringLiteral("newer"));
    card->forceActiveFocus(Qt::TabFocusReason);
    key(window, Qt::Key_Delete);
    QCOMPARE(env.salesBox()->length(), std::size_t(1));
    QCOMPARE(item(window, "messageBar")->property("text").toString(), QStringLiteral("Venta eliminada"));
  }

  void drawerOpensOnItsFirstEntryAndEscCloses() {
    AppTestEnvironment env;
    AppTestWindow window(env);
    QQuickItem* menu = item(window, "menuButton");
    // The button gets the focus explicitly so that the last check means something: closing the
    // drawer must give the focus back to the control that opened it.
    menu->forceActiveFocus(Qt::TabFocusReason);
    key(window, Qt::Key_Return);
    QQuickItem* drawer = item(window, "customDrawer");
    QTRY_VERIFY(drawer->property("opened").toBool());
    QCOMPARE(focusedName(window), QStringLiteral("drawerItem:/"));
    key(window, Qt::Key_Tab);
    QCOMPARE(focusedName(window), QStringLiteral("drawerItem:/products"));
    key(window, Qt::Key_Escape);
    QTRY_VERIFY(!drawer->property("opened").toBool());
    QCOMPARE(focused(window), menu);
  }

  void productDialogAcceptsWithEnterAndClosesWithEsc() {
    AppTestEnvironment env;
    AppTestWindow window(env);
    window.navigator().pushRoute("/products");
    QTRY_VERIFY(window.stackIdle());
    QObject* dialog = window.currentScreen()->property("dialog").value<QObject*>();

    key(window, Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(focusedName(window), QStringLiteral("nameField"));
    quilvo::testing::typeText(&window.window(), "te");
    // One Tab leads from the name to the price. Return is then pressed in the price field, with
    // the cost left empty, and still accepts the dialog.
    key(window, Qt::Key_Tab);
    quilvo::testing::typeText(&window.window(), "2.5");
    key(window, Qt::Key_Return);
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(env.productsBox()->length(), std::size_t(1));
    QCOMPARE(env.productsBox()->getAt(0).recordAs<Product>()->price(), 2.5);

    key(window, Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(dialog->property("opened").toBool());
    // The text is typed to give Esc something to throw away. The box still holds the one product
    // from before.
    quilvo::testing::typeText(&window.window(), "otro");
    key(window, Qt::Key_Escape);
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(env.productsBox()->length(), std::size_t(1));
    QCOMPARE(window.navigator().currentRoute(), QStringLiteral("/products"));  // Esc closed only the dialog

    // With the dialog closed, the same key now leaves the screen. The two presses together show
    // the order: first the dialog, then the page.
    key(window, Qt::Key_Escape);
    QCOMPARE(window.navigator().currentRoute(), QStringLiteral("/"));
  }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
