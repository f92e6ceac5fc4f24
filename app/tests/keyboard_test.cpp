// Every action of the existing screens with the keyboard alone: Tab reaches
// it, Enter or Space triggers it, Esc leaves; Ctrl+F searches, Ctrl+N starts
// a new sale; the focused control is framed.

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStyleHints>
#include <QtTest>

#include "support/app_test_env.h"
#include "support/screen_fixtures.h"
#include "support/tiny_http_server.h"

using brimlo::DateTime;
using quilvo::testing::AppTestEnvironment;
using quilvo::testing::AppTestWindow;
using quilvo::testing::item;
using quilvo::testing::makeProduct;
using quilvo::testing::makeSimpleSale;

namespace {

// The window tests count on this pair: the sale dated 2 March is "newer" and becomes saleCard_0,
// the one dated 1 March is saleCard_1. Each add is awaited, so both are stored before the caller
// builds its window.
void seedSales(AppTestEnvironment& env) {
  env.await(env.salesBox()->add(makeSimpleSale("pan", 1, "older", DateTime::local(2024, 3, 1))));
  env.await(env.salesBox()->add(makeSimpleSale("café", 2, "newer", DateTime::local(2024, 3, 2))));
}

// Null while nothing in the window has the focus, as may be the case right after it opens.
QQuickItem* focused(AppTestWindow& window) { return window.window().activeFocusItem(); }

// The click goes to the window, not to an item, so it lands on whatever holds the focus or on a
// shortcut. A test must therefore bring the focus to its target first.
void key(AppTestWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(&window.window(), key, modifiers);
}

// The first sale's card opened with Enter: the edit-sale screen.
QQuickItem* openFirstSale(AppTestWindow& window) {
  // The Tab reason makes the card take the focus as if the keyboard had reached it, which is what
  // Qt Quick Controls need to show their keyboard focus.
  item(window, "saleCard_0")->forceActiveFocus(Qt::TabFocusReason);
  key(window, Qt::Key_Enter);
  // The route changes as soon as the key is handled, while the transition still runs. Waiting for
  // the idle stack too means the returned screen has settled. A failure throws because QVERIFY
  // returns nothing and cannot be used in a function that returns a pointer.
  if (!QTest::qWaitFor([&] { return window.navigator().currentRoute() == "/edit_sale" && window.stackIdle(); }))
    throw std::runtime_error("the edit-sale screen did not open");
  return window.currentScreen();
}

// A Qt Quick popup is a QObject and not an item, so it is reached through the screen's property
// instead of the item tree. An unknown property gives an invalid variant, hence a null pointer,
// and the throw names it.
QObject* popupOf(QQuickItem* screen, const char* property) {
  auto* found = screen->property(property).value<QObject*>();
  if (!found) throw std::runtime_error(std::string("no popup ") + property);
  return found;
}

// Whether the focused day's cell shows whole inside the calendar's list.
bool focusedDayShows(AppTestWindow& window, const QString& calendar) {
  QQuickItem* cell = window.find(focusedName(window));
  QQuickItem* months = item(window, "calendarMonths", item(window, calendar));
  // The cell and the list have different parents, so both rectangles are compared in scene
  // coordinates. The whole cell must be inside: a day half scrolled out counts as not showing.
  return cell && months->mapRectToScene(months->boundingRect()).contains(quilvo::testing::sceneRect(cell));
}

// The calendar's cells are named "day_" plus this form, such as "day_2024-03-02".
QString isoDay(QDate day) { return day.toString(Qt::ISODate); }

// The window's tool tip while one shows.
bool toolTipShows(AppTestWindow& window) {
  // An open popup's visual item lies in the window's overlay, but its kind is known only from its
  // QObject parent, the popup itself. That is why the class name is tested on parent() and not on
  // the item.
  for (QQuickItem* layer : window.window().contentItem()->childItems())
    if (layer->inherits("QQuickOverlay"))
      for (QQuickItem* popup : layer->childItems())
        if (popup->isVisible() && popup->parent() && popup->parent()->inherits("QQuickToolTip")) return true;
  return false;
}

}  // namespace

// Each test builds its own environment and window, so no stored sale or product passes from one to
// the next. The environment is declared first and so outlives the window that uses it.
class KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void tabReachesEverySalesControlWithAVisibleFrame() {
    AppTestEnvironment env;
    seedSales(env);
    AppTestWindow window(env);
    // Tab moves on from the current focus, so the window must have one before the first key.
    QTRY_VERIFY(focused(window));
    QStringList reached;
    // Twelve steps for seven expected names leave room for other controls in between. Neither the
    // order nor repeats matter, only that each name turns up.
    for (int i = 0; i < 12; ++i) {
      key(window, Qt::Key_Tab);
      const QString name = focusedName(window);
      reached << name;
      if (name != "searchField") {  // a text field shows its own caret and underline
        // The ring is searched for inside the focused control, so a frame left on another control
        // does not count.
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
    env.await(env.productsBox()->add(makeProduct("pan", 1)));
    AppTestWindow window(env);
    QObject* state = window.currentScreen()->property("state").value<QObject*>();

    key(window, Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(focusedName(window), QStringLiteral("searchField"));
    quilvo::testing::typeText(&window.window(), "caf");
    // Read from the screen's state and not from the field, this shows that the typed text reaches
    // the search itself.
    QCOMPARE(state->property("searchText").toString(), QStringLiteral("caf"));

    // The search field still has the focus here, so the shortcut must work from within a text
    // field too.
    key(window, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(window.navigator().currentRoute(), QStringLiteral("/cart"));
    QTRY_VERIFY(window.stackIdle());
    // On the new sale: Tab to the plus button, Space picks one, Esc goes back.
    QQuickItem* plus = item(window, "plusButton", item(window, "cartProduct_0", window.currentScreen()));
    // The bound ends the loop if Tab never gets there, and the comparison below then fails instead
    // of the test hanging.
    for (int i = 0; i < 8 && focused(window) != plus; ++i) key(window, Qt::Key_Tab);
    QCOMPARE(focused(window), plus);
    key(window, Qt::Key_Space);
    QCOMPARE(item(window, "quantityLabel", window.currentScreen())->property("text").toString(), QStringLiteral("1"));
    // The focus has not moved since Space, so the label going from 1 to 2 shows that Return
    // presses the same button.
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
    QTRY_VERIFY(!csvExport->property("running").toBool());
    key(window, Qt::Key_Space);
    QTRY_COMPARE(env.fakes().share->calls.size(), std::size_t(2));
    QTRY_VERIFY(!csvExport->property("running").toBool());

    // A card opens with Enter; Esc comes back.
    item(window, "saleCard_0")->forceActiveFocus(Qt::TabFocusReason);
    key(window, Qt::Key_Enter);
    QCOMPARE(window.navigator().currentRoute(), QStringLiteral("/edit_sale"));
    QTRY_VERIFY(window.stackIdle());
    key(window, Qt::Key_Escape);
    QCOMPARE(window.navigator().currentRoute(), QStringLiteral("/"));
    QTRY_VERIFY(window.stackIdle());

    // Delete is the swipe's counterpart.
    QQuickItem* card = item(window, "saleCard_0");
    // Makes sure that the sale about to be deleted is the 2 March one. One of the two seeded sales
    // must remain afterwards.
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
    menu->forceActiveFocus(Qt::TabFocusReason);
    key(window, Qt::Key_Return);
    QQuickItem* drawer = item(window, "customDrawer");
    // A popup reports "opened" only once its entrance is over, so the focus is checked after it
    // has settled.
    QTRY_VERIFY(drawer->property("opened").toBool());
    QCOMPARE(focusedName(window), QStringLiteral("drawerItem:/"));
    key(window, Qt::Key_Tab);
    QCOMPARE(focusedName(window), QStringLiteral("drawerItem:/products"));
    key(window, Qt::Key_Escape);
    QTRY_VERIFY(!drawer->property("opened").toBool());
    // Closing must give the focus back to the very button that opened the drawer, or a keyboard
    // user would lose their place.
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
    key(window, Qt::Key_Tab);
    quilvo::testing::typeText(&window.window(), "2.5");
    // Return is pressed inside the price field: the dialog must accept from there without a Tab to
    // its button.
    key(window, Qt::Key_Return);
    // "visible" turns false only when the closing transition ends, so the next Ctrl+N does not
    // meet a dialog that is still leaving.
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(env.productsBox()->length(), std::size_t(1));
    QCOMPARE(env.productsBox()->getAt(0).recordAs<Product>()->price(), 2.5);

    key(window, Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(dialog->property("opened").toBool());
    quilvo::testing::typeText(&window.window(), "otro");
    // The typed name is dropped: the catalogue still has the one product from the first round.
    key(window, Qt::Key_Escape);
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(env.productsBox()->length(), std::size_t(1));
    QCOMPARE(window.navigator().currentRoute(), QStringLiteral("/products"));  // Esc closed only the dialog

    key(window, Qt::Key_Escape);
    QCOMPARE(window.navigator().currentRoute(), QStringLiteral("/"));
  }

  void enterPressesTheFocusedButtonOfTheProductDialog() {
    AppTestEnvironment env;
    AppTestWindow window(env);
    window.navigator().pushRoute("/products");
    QTRY_VERIFY(window.stackIdle());
    QObject* dialog = window.currentScreen()->property("dialog").value<QObject*>();
    key(window, Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(dialog->property("opened").toBool());
    quilvo::testing::typeText(&window.window(), "te");
    key(window, Qt::Key_Tab);
    quilvo::testing::typeText(&window.window(), "2");
    QVERIFY(tabTo(window, "dialogActionButton"));
    key(window, Qt::Key_Return);
    QTRY_VERIFY(!dialog->property("visible").toBool());
    // Exactly one product: the Enter that presses the button must not also be taken by the dialog
    // as a second acceptance.
    QCOMPARE(env.productsBox()->length(), std::size_t(1));
  }

  void enterPressesTheFocusedButtonOfTheAddProductDialog() {
    AppTestEnvironment env;
    seedSales(env);
    env.await(env.productsBox()->add(makeProduct("té", 1)));
    AppTestWindow window(env);
    QQuickItem* screen = openFirstSale(window);
    QObject* dialog = popupOf(screen, "addDialog");
    // Used for both rounds. Each time the dialog must start on the product, since the second round
    // presses Enter there at once.
    const auto open = [&] {
      QVERIFY(tabTo(window, "addItemFabButton", 20));
      key(window, Qt::Key_Return);
      QTRY_VERIFY(dialog->property("opened").toBool());
      QCOMPARE(focusedName(window), QStringLiteral("productCombo"));
    };
    QObject* state = screen->property("state").value<QObject*>();
    // Taken before the dialog opens, this is the base for both checks: unchanged after cancelling,
    // one more after adding.
    const int lines = state->property("items").value<QAbstractItemModel*>()->rowCount();

    open();
    QVERIFY(tabTo(window, "dialogPlusButton"));
    key(window, Qt::Key_Return);
    QCOMPARE(item(window, "dialogQuantityLabel")->property("text").toString(), QStringLiteral("2"));
    QVERIFY(dialog->property("visible").toBool());  // "+" counted, nothing added
    QVERIFY(tabTo(window, "dialogCancelButton"));
    // Enter on the cancel button must cancel, though the same key adds when the focus is on the
    // product.
    key(window, Qt::Key_Enter);
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(state->property("items").value<QAbstractItemModel*>()->rowCount(), lines);

    open();  // Enter on the product adds, as "Agregar" does
    key(window, Qt::Key_Return);
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(state->property("items").value<QAbstractItemModel*>()->rowCount(), lines + 1);
  }

  void enterPressesTheFocusedButtonOfTheDeleteConfirmation() {
    AppTestEnvironment env;
    seedSales(env);
    AppTestWindow window(env);
    QQuickItem* screen = openFirstSale(window);
    // The confirmed deletion closes the screen, and the dialog goes with it.
    const QPointer<QObject> dialog = popupOf(screen, "deleteDialog");
    // Cancel comes first because it leaves the sale and its screen in place for the confirming
    // round.
    for (const char* button : {"deleteCancelButton", "deleteConfirmButton"}) {
      QVERIFY(tabTo(window, "deleteSaleButton", 20));
      key(window, Qt::Key_Return);
      QTRY_VERIFY(dialog->property("opened").toBool());
      QVERIFY(tabTo(window, button, 4));
      key(window, Qt::Key_Return);
      // The QPointer turns null when the dialog is destroyed, so a dialog that is gone counts as
      // closed in the confirming round.
      QTRY_VERIFY(!dialog || !dialog->property("visible").toBool());
    }
    // Of the two seeded sales only the confirmed one is gone, so cancelling deleted nothing.
    QCOMPARE(env.salesBox()->length(), std::size_t(1));
    QTRY_COMPARE(window.navigator().currentRoute(), QStringLiteral("/"));
  }

  // Focus on the chosen day, arrows a day or a week, the list following;
  // Tab reaches "Aceptar"; Enter on a day chooses it and accepts.
  void dayPickerByKeys() {
    AppTestEnvironment env;
    seedSales(env);  // the first card: 2 March 2024
    AppTestWindow window(env);
    QQuickItem* screen = openFirstSale(window);
    QObject* picker = popupOf(screen, "dayPicker");
    QVERIFY(tabTo(window, "saleDayButton", 20));
    key(window, Qt::Key_Return);
    QTRY_VERIFY(picker->property("opened").toBool());
    QCOMPARE(focusedName(window), QStringLiteral("day_2024-03-02"));
    // Each move goes on from the day before it: 2 March plus 1 is the 3rd, plus 7 the 10th, minus
    // 3 the 7th, and ten weeks, or 70 days, back is 28 December 2023. The last one crosses a leap
    // February and the turn of the year.
    const struct {
      Qt::Key key;
      int times;
      const char* day;
    } moves[] = {{Qt::Key_Right, 1, "day_2024-03-03"},
                 {Qt::Key_Down, 1, "day_2024-03-10"},
                 {Qt::Key_Left, 3, "day_2024-03-07"},
                 {Qt::Key_Up, 10, "day_2023-12-28"}};
    for (const auto& move : moves) {
      for (int i = 0; i < move.times; ++i) key(window, move.key);
      QCOMPARE(focusedName(window), QString(move.day));
      // Tried repeatedly because the list may still be scrolling to the focused day.
      QTRY_VERIFY2(focusedDayShows(window, "dayPickerCalendar"), move.day);
    }
    QVERIFY(tabTo(window, "dayPickerAcceptButton", 3));
    // The focus was left on 28 December, yet the sale must keep 2 March.
    key(window, Qt::Key_Return);  // the day chosen before: arrows only move the focus
    QTRY_VERIFY(!picker->property("visible").toBool());
    QCOMPARE(item(window, "saleDayText", screen)->property("text").toString(), QStringLiteral("2024-03-02"));

    key(window, Qt::Key_Space);  // back on "Fecha:"
    QTRY_VERIFY(picker->property("opened").toBool());
    // The picker opens again on 2 March, so one step left is 1 March, which Enter both chooses and
    // accepts.
    key(window, Qt::Key_Left);
    key(window, Qt::Key_Enter);
    QTRY_VERIFY(!picker->property("visible").toBool());
    QCOMPARE(item(window, "saleDayText", screen)->property("text").toString(), QStringLiteral("2024-03-01"));
  }

  // A sale from before the first day the picker offers: focus and view on that first day.
  void dayPickerFocusesTheNearestDayForADayItCannotChoose() {
    AppTestEnvironment env;
    env.await(env.salesBox()->add(makeSimpleSale("pan", 1, "old", DateTime::local(2019, 6, 1))));
    AppTestWindow window(env);
    QQuickItem* screen = openFirstSale(window);
    QObject* picker = popupOf(screen, "dayPicker");
    QVERIFY(tabTo(window, "saleDayButton", 20));
    key(window, Qt::Key_Return);
    QTRY_VERIFY(picker->property("opened").toBool());
    // 1 June 2019 has no cell to focus, so the nearest one that can be chosen, 1 January 2020,
    // takes its place and the arrows have somewhere to start.
    QCOMPARE(focusedName(window), QStringLiteral("day_2020-01-01"));
    QTRY_VERIFY(focusedDayShows(window, "dayPickerCalendar"));
  }

  // Focus on today, which has no day after it; Space picks both ends.
  void rangePickerByKeys() {
    AppTestEnvironment env;
    seedSales(env);
    AppTestWindow window(env);
    QObject* picker = window.currentScreen()->property("datePicker").value<QObject*>();
    QVERIFY(tabTo(window, "dateRangeButton"));
    key(window, Qt::Key_Return);
    QTRY_VERIFY(picker->property("opened").toBool());
    const QDate today = QDate::currentDate();
    QCOMPARE(focusedName(window), "day_" + isoDay(today));
    QVERIFY(focusedDayShows(window, "pickerCalendar"));
    key(window, Qt::Key_Right);
    QCOMPARE(focusedName(window), "day_" + isoDay(today));
    key(window, Qt::Key_Up);
    QCOMPARE(focusedName(window), "day_" + isoDay(today.addDays(-7)));
    // Space marks the day a week ago, Down returns to today and Return marks it as the other end.
    // Unlike in the single-day picker, Return on a day leaves this one open, so the save button
    // must be pressed.
    key(window, Qt::Key_Space);
    key(window, Qt::Key_Down);
    key(window, Qt::Key_Return);
    QVERIFY(tabTo(window, "pickerSaveButton", 3));
    key(window, Qt::Key_Return);
    QTRY_VERIFY(!picker->property("visible").toBool());
    QObject* state = window.currentScreen()->property("state").value<QObject*>();
    QVERIFY(state->property("rangeSet").toBool());
  }

  // Tab and Shift+Tab go round the open drawer; Esc closes it from its last entry too.
  void tabStaysInTheDrawer() {
    AppTestEnvironment env;
    AppTestWindow window(env);
    item(window, "menuButton")->forceActiveFocus(Qt::TabFocusReason);
    key(window, Qt::Key_Return);
    QQuickItem* drawer = item(window, "customDrawer");
    QTRY_VERIFY(drawer->property("opened").toBool());
    const QString first = focusedName(window);
    // Going back from the first entry must wrap to the last one instead of leaving the drawer.
    key(window, Qt::Key_Backtab);
    QCOMPARE(focusedName(window), QStringLiteral("drawerEmailLink"));
    QStringList reached;
    for (int i = 0; i < 12; ++i) {
      key(window, Qt::Key_Tab);
      reached << focusedName(window);
      // Looking the name up under the drawer fails at the first step that takes the focus outside
      // it, and the message lists the path so far.
      QVERIFY2(window.find(reached.last(), drawer), qPrintable(reached.join(", ")));
    }
    // The steps began at the last entry, so meeting the first one again shows that Tab wraps
    // forwards as well.
    QVERIFY(reached.contains(first));
    QVERIFY(tabTo(window, "drawerEmailLink"));
    key(window, Qt::Key_Escape);
    QTRY_VERIFY(!drawer->property("opened").toBool());
    QCOMPARE(focusedName(window), QStringLiteral("menuButton"));
  }

  // The drawer's "Ventas" stacks a sales screen without a back arrow: Esc leaves it.
  void escLeavesASalesScreenOpenedFromTheDrawer() {
    AppTestEnvironment env;
    AppTestWindow window(env);
    item(window, "menuButton")->forceActiveFocus(Qt::TabFocusReason);
    key(window, Qt::Key_Return);
    QTRY_COMPARE(focusedName(window), QStringLiteral("drawerItem:/"));
    key(window, Qt::Key_Return);
    // The new screen has the same route as the one beneath it, so only the depth tells that it was
    // stacked.
    QTRY_VERIFY(window.navigator().depth() == 2 && window.stackIdle());
    QCOMPARE(window.currentScreen()->objectName(), QStringLiteral("salesScreen"));
    key(window, Qt::Key_Escape);
    QTRY_COMPARE(window.navigator().depth(), 1);
    key(window, Qt::Key_Escape);  // the drawer left open beneath, then nothing
    QCOMPARE(window.navigator().depth(), 1);
  }

  void escLeavesTheNewsFromItsText() {
    AppTestEnvironment env;
    quilvo::testing::TinyHttpServer server;
    server.answer = quilvo::testing::TinyHttpServer::response(200, "OK", "# Novedades\n\nAlgo nuevo.\n");
    AppTestWindow window(env);
    // Set before the route is pushed, so that the screen asks the local server for its news.
    window.app().setNewsUrl(server.url());
    window.navigator().pushRoute("/notifications");
    // The text shows only after the answer has come, so this waits for the request as well as for
    // the transition.
    QTRY_VERIFY(window.stackIdle() && item(window, "newsText", window.currentScreen())->isVisible());
    QVERIFY(tabTo(window, "newsText"));
    key(window, Qt::Key_Escape);
    QTRY_COMPARE(window.navigator().currentRoute(), QStringLiteral("/"));
  }

  // A long report wraps: it scrolls only up and down. Enter presses "OK".
  void reportDialogWrapsItsTextAndTakesEnter() {
    AppTestEnvironment env;
    AppTestWindow window(env);
    window.navigator().pushRoute("/settings");
    QTRY_VERIFY(window.stackIdle());
    QObject* dialog = window.currentScreen()->property("reportDialog").value<QObject*>();
    QVERIFY(dialog);
    for (const bool success : {true, false}) {
      // The 40 words can break at their spaces, but the 300 letters in a row cannot, so the text
      // must also wrap inside a word to fit.
      const QString line = "Restaurado: " + QString("ventas ").repeated(40) + QString("x").repeated(300);
      // Functions written in QML take their arguments as QVariant, so each one is wrapped that
      // way. Thirty such lines make the report long.
      QMetaObject::invokeMethod(dialog, "show", Q_ARG(QVariant, success), Q_ARG(QVariant, "Informe"),
                                Q_ARG(QVariant, QStringList(30, line).join("\n")), Q_ARG(QVariant, false));
      QTRY_VERIFY(dialog->property("opened").toBool());
      auto* scroller = dialog->property("contentItem").value<QQuickItem*>();
      // Content no wider than the space available means there is nothing to scroll sideways.
      QVERIFY(scroller->property("contentWidth").toReal() <= scroller->property("availableWidth").toReal());
      QCOMPARE(focusedName(window), QStringLiteral("reportDialogOk"));
      key(window, Qt::Key_Enter);
      QTRY_VERIFY(!dialog->property("visible").toBool());
    }
  }

  // A tip shown under the pointer hides when a key opens another screen or the drawer.
  void toolTipsHideWhenTheScreenChanges() {
    // Controls made from now on follow the pointer, as on a desktop.
    const bool hoverEffects = QGuiApplication::styleHints()->useHoverEffects();
    // Set before the window is built, because its controls take the setting over when they are
    // created.
    QGuiApplication::styleHints()->setUseHoverEffects(true);
    AppTestEnvironment env;
    AppTestWindow window(env);
    QTRY_VERIFY(window.stackIdle());
    for (const char* button : {"newSaleButton", "menuButton"}) {
      QQuickItem* target = item(window, button);
      target->forceActiveFocus(Qt::TabFocusReason);  // the focus is there before the pointer
      QTest::mouseMove(&window.window(), quilvo::testing::sceneRect(target).center().toPoint());
      QTRY_VERIFY2(toolTipShows(window), button);
      // Each button gets the key that changes the view from there: the shortcut stacks a screen,
      // Return opens the drawer. The first round goes back to depth 1 so that the menu button can
      // be reached in the second.
      if (QString(button) == "newSaleButton") {
        key(window, Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY(window.navigator().depth() == 2 && window.stackIdle());
        QTRY_VERIFY(!toolTipShows(window));
        key(window, Qt::Key_Escape);
        QTRY_VERIFY(window.navigator().depth() == 1 && window.stackIdle());
      } else {
        key(window, Qt::Key_Return);
        QTRY_VERIFY(item(window, "customDrawer")->property("opened").toBool());
        QTRY_VERIFY(!toolTipShows(window));
      }
    }
    // The hint belongs to the whole application, which the other tests share, so the earlier value
    // is put back.
    QGuiApplication::styleHints()->setUseHoverEffects(hoverEffects);
  }

  // Tabbing to the last line's buttons scrolls them clear of the floating
  // buttons, also while the message bar has lifted them.
  void lastLineClearsTheFloatingButtons() {
    AppTestEnvironment env;
    std::vector<SaleItem> items;
    // Fourteen items give lineCard_0 to lineCard_13, so the last line starts out far down the
    // list.
    for (int i = 0; i < 14; ++i) items.emplace_back("producto " + std::to_string(i), 1, 0, 1);
    env.await(env.salesBox()->add(quilvo::testing::makeSale(items, DateTime::local(2024, 3, 1), "long")));
    AppTestWindow window(env);
    QQuickItem* screen = openFirstSale(window);
    window.app().showMessage("Aviso");
    // The line around the focused button, by its name.
    const auto focusedLine = [&]() -> QString {
      // Every line has a button of the same name, so the line is found by climbing from the
      // focused item to its card. With no card on the way up the result is empty.
      for (QQuickItem* at = focused(window); at; at = at->parentItem())
        if (at->objectName().startsWith("lineCard_")) return at->objectName();
      return {};
    };
    // Both conditions are needed: "removeButton" alone would already stop at the first line.
    for (int i = 0; i < 60 && !(focusedLine() == "lineCard_13" && focusedName(window) == "removeButton"); ++i)
      key(window, Qt::Key_Tab);
    QCOMPARE(focusedName(window), QStringLiteral("removeButton"));
    QCOMPARE(focusedLine(), QStringLiteral("lineCard_13"));
    QQuickItem* remove = focused(window);
    QQuickItem* fab = item(window, "addItemFab", screen);
    // Scene coordinates grow downwards, so the button is clear when its bottom is no lower than
    // the floating button's top. The check is repeated while the scrolling and the lift are still
    // under way.
    QTRY_VERIFY(quilvo::testing::sceneRect(remove).bottom() <= quilvo::testing::sceneRect(fab).top());
  }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
