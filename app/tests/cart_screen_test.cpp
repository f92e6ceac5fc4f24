// The new-sale screen: the cart's rules, the stored sale, and one sale
// recorded through the real window from the sales screen and back.

#include "screens/cart_screen.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include "brimlo/brimlo_impl.h"
#include "start_up.h"
#include "support/app_test_env.h"
#include "support/screen_fixtures.h"

using quilvo::CartScreenState;
using quilvo::ProductsModel;
using quilvo::testing::AppTestEnvironment;
using quilvo::testing::AppTestWindow;
using quilvo::testing::item;
using quilvo::testing::makeProduct;
using quilvo::testing::makeSimpleSale;

namespace {

// What a screen reader is told of the item: that it cannot be pressed.
bool readAsDisabled(QQuickItem* item) { return QAccessible::queryAccessibleInterface(item)->state().disabled; }

// Reads through the model's data(), as a view does, so it tests what a row shows and not only what
// the cart holds. An empty QVariant also converts to 0, so a 0 means something only for a row
// known to exist.
std::int64_t shownQuantity(CartScreenState& state, int row) {
  return state.products()->data(state.products()->index(row), ProductsModel::QuantityRole).toLongLong();
}

// The catalogue: A (with cost), B (without cost), and a second "A" with the same name and price.
void addCatalogue(AppTestEnvironment& env) {
  // The order fixes the rows the tests press: 0 is the first "A", 1 is B and 2 is the second "A".
  // Each add is awaited before the next one starts.
  env.await(env.productsBox()->add(makeProduct("A", 2.5, 1.0)));
  env.await(env.productsBox()->add(makeProduct("B", 4, std::nullopt)));
  env.await(env.productsBox()->add(makeProduct("A", 2.5, 1.0)));
}

// The box must already hold a sale, since length() - 1 is no valid index in an empty one; the
// caller checks the length first.
std::shared_ptr<Sale> lastSale(AppTestEnvironment& env) {
  auto box = env.salesBox();
  return box->getAt(box->length() - 1).recordAs<Sale>();
}

}  // namespace

// Qt Test runs each private slot as a test of its own. Each builds its own AppTestEnvironment
// before the state or window, so those are destroyed before the environment they use.
class CartScreenTest : public QObject {
  Q_OBJECT

 private slots:
  void emptyCatalogueCannotSave() {
    AppTestEnvironment env;
    CartScreenState state;
    QCOMPARE(state.products()->rowCount(), 0);
    QVERIFY(!state.canSave());
    // Called although canSave() is false: the save itself has to refuse an empty cart, not just
    // the button. The box can be checked without waiting, because an accepted sale is in it as
    // soon as _saveSale() returns.
    state._saveSale();
    QCOMPARE(env.salesBox()->length(), std::size_t(0));
  }

  void plusAndMinus() {
    AppTestEnvironment env;
    addCatalogue(env);
    CartScreenState state;
    // Checks the model's indexes and signals at every change below and reports a breach as a
    // failure of this test.
    QAbstractItemModelTester tester(state.products(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy cartChanged(&state, &CartScreenState::cartChanged);
    QSignalSpy rowsChanged(state.products(), &QAbstractItemModel::dataChanged);
    QCOMPARE(state.products()->rowCount(), 3);

    state._decrement(0);  // not in the cart: nothing
    QCOMPARE(cartChanged.count(), 0);
    QCOMPARE(shownQuantity(state, 0), 0);

    state._increment(0);
    state._increment(0);
    QCOMPARE(shownQuantity(state, 0), 2);
    QCOMPARE(shownQuantity(state, 2), 0);  // the other "A" is another entry
    QVERIFY(state.canSave());
    // The spy has listened since before the ignored decrement, so 2 means one signal for each
    // increment and none for the press that changed nothing.
    QCOMPARE(rowsChanged.count(), 2);
    // Argument 0 of dataChanged is the top left index: the change starts at the row pressed.
    QCOMPARE(rowsChanged.last().at(0).toModelIndex().row(), 0);

    state._decrement(0);
    QCOMPARE(shownQuantity(state, 0), 1);
    state._decrement(0);  // quantity 1: leaves the cart
    QCOMPARE(shownQuantity(state, 0), 0);
    QVERIFY(state.cart().empty());
    QVERIFY(!state.canSave());
  }

  // Pick A, then B, remove A, pick A again: B comes first in the sale.
  void saveKeepsTheCartOrderAndTrimsTheComment() {
    AppTestEnvironment env;
    addCatalogue(env);
    CartScreenState state;
    QSignalSpy closed(&state, &CartScreenState::closeRequested);
    state._increment(0);
    state._increment(1);
    state._increment(1);
    state._decrement(0);
    state._increment(0);
    state.setComment("  para llevar \n");
    // Taken just before the save, as the lower bound for the sale's date checked at the end.
    const auto before = brimlo::DateTime::now().microsecondsSinceEpoch();
    state._saveSale();
    QCOMPARE(env.salesBox()->length(), std::size_t(1));  // in the box at once
    QTRY_COMPARE(closed.count(), 1);                     // once the write is done
    QCOMPARE(closed.at(0).at(0).toString(), QStringLiteral("Venta guardada"));

    auto sale = lastSale(env);
    QVERIFY(sale);
    QCOMPARE(sale->items().size(), std::size_t(2));
    QCOMPARE(sale->items()[0].productName(), std::string("B"));
    QCOMPARE(sale->items()[0].quantity(), std::int64_t(2));
    QCOMPARE(sale->items()[0].cost(), 0.0);  // a product without cost
    QCOMPARE(sale->items()[1].productName(), std::string("A"));
    QCOMPARE(sale->items()[1].price(), 2.5);
    QCOMPARE(sale->items()[1].cost(), 1.0);
    QCOMPARE(sale->items()[1].quantity(), std::int64_t(1));
    QCOMPARE(sale->comment(), std::string("para llevar"));
    // The form of a random (version 4) UUID in lower case: the third group starts with the
    // version, 4, and the fourth with the variant, one of 8, 9, a or b.
    QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                .match(QString::fromStdString(std::string(sale->id())))
                .hasMatch());
    const auto at = sale->date().microsecondsSinceEpoch();
    QVERIFY(!sale->date().isUtc());
    // Both values are microseconds since the epoch, so the zone plays no part; the sale may be
    // dated up to 5 seconds after the press.
    QVERIFY(at >= before && at - before < 5'000'000);
  }

  void twoSalesGetNewIdsAndConsecutiveKeys() {
    AppTestEnvironment env;
    addCatalogue(env);
    CartScreenState state;
    state._increment(1);
    // A comment of blanks alone is trimmed to an empty one, as the first sale shows below.
    state.setComment("   ");
    state._saveSale();
    QTRY_VERIFY(!state.saving());  // a press while the write runs saves nothing more
    // Nothing is added between the two saves. An empty cart stores nothing, so the second sale
    // also shows that a save leaves the cart filled.
    state._saveSale();
    QTRY_VERIFY(!state.saving());
    auto box = env.salesBox();
    QTRY_COMPARE(box->length(), std::size_t(2));
    const auto keys = box->keys();
    QCOMPARE(keys[1].asInt(), keys[0].asInt() + 1);
    auto first = box->get(keys[0]).recordAs<Sale>();
    auto second = box->get(keys[1]).recordAs<Sale>();
    QVERIFY(first->id() != second->id());
    QCOMPARE(first->comment(), std::string());
  }

  // From the sales screen's button to the new card, listed above the older
  // sales, then from the box file.
  void recordASaleThroughTheWindow() {
    AppTestEnvironment env;
    addCatalogue(env);
    // Dated in 2024, so that the sale recorded now is the newest and takes card 0, pushing these
    // two down to cards 1 and 2.
    for (const char* id : {"older-1", "older-2"})
      env.await(env.salesBox()->add(makeSimpleSale("pan", 1, id, brimlo::DateTime::local(2024, 3, 1, 9))));
    {
      // The inner block destroys the window before the boxes are closed and reopened below.
      AppTestWindow window(env);
      QVERIFY(window.find("saleCard_1"));
      window.click(item(window, "newSaleButton"));
      QCOMPARE(window.navigator().currentRoute(), QStringLiteral("/cart"));
      // The screen is taken only once the stack has come to rest; later lookups search inside it,
      // not in the whole window.
      QTRY_VERIFY(window.stackIdle());
      QQuickItem* cart = window.currentScreen();
      QQuickItem* save = item(window, "saveSaleButton", cart);
      QVERIFY(!save->isEnabled());
      QVERIFY(readAsDisabled(save));
      QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(save)->actionInterface();
      QVERIFY(actions->actionNames().isEmpty());
      actions->doAction(QAccessibleActionInterface::pressAction());  // as a screen reader may all the same
      QCOMPARE(window.navigator().currentRoute(), QStringLiteral("/cart"));

      QQuickItem* rowA = item(window, "cartProduct_0", cart);
      QQuickItem* rowB = item(window, "cartProduct_1", cart);
      window.click(item(window, "plusButton", rowA));
      window.click(item(window, "plusButton", rowB));
      window.click(item(window, "plusButton", rowB));
      window.click(item(window, "minusButton", rowA));
      QCOMPARE(item(window, "quantityLabel", rowA)->property("text").toString(), QStringLiteral("0"));
      QCOMPARE(item(window, "quantityLabel", rowB)->property("text").toString(), QStringLiteral("2"));
      QVERIFY(save->isEnabled());
      QVERIFY(!readAsDisabled(save));
      // The same interface pointer, asked again: the press action appears once the cart has
      // something to save.
      QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));

      QQuickItem* comment = item(window, "commentField", cart);
      window.click(comment);
      quilvo::testing::typeText(&window.window(), " mesa 4 ");
      window.click(save);
      QTRY_COMPARE(window.navigator().currentRoute(), QStringLiteral("/"));
      QTRY_VERIFY(window.stackIdle());
      QCOMPARE(item(window, "messageBar")->property("text").toString(), QStringLiteral("Venta guardada"));

      QQuickItem* sales = window.currentScreen();
      // A third card means the list has taken in the new sale, so card 0 can be read.
      QTRY_VERIFY(window.find("saleCard_2", sales));
      QQuickItem* card = item(window, "saleCard_0", sales);
      // A went up to 1 and back to 0, so it leaves no line in the sale.
      QCOMPARE(card->property("itemLines").toStringList(), QStringList{"B x2"});
      QCOMPARE(card->property("comment").toString(), QStringLiteral("mesa 4"));
      QCOMPARE(card->property("revenueText").toString(), QStringLiteral("$8.00"));
      QQuickItem* revenue = item(window, "revenueCardAmount", sales);
      QVERIFY(revenue);
      // 2 x 4.00 for B makes 8.00, and the two older sales bring the other 2.00.
      QCOMPARE(revenue->property("text").toString(), QStringLiteral("$10.00"));
    }
    // After closing and reopening the boxes the sale comes back from the file.
    env.await(brimlo::Brimlo().close());
    env.await(quilvo::reopenDatabase(brimlo::Brimlo(), env.platform()));
    auto box = env.salesBox();
    QCOMPARE(box->length(), std::size_t(3));
    // The box keeps the order of adding, so the new sale is last here, at index 2, though the
    // screen lists it first.
    auto sale = box->getAt(2).recordAs<Sale>();
    QCOMPARE(sale->items().size(), std::size_t(1));
    QCOMPARE(sale->items()[0].productName(), std::string("B"));
    QCOMPARE(sale->items()[0].quantity(), std::int64_t(2));
    QCOMPARE(sale->comment(), std::string("mesa 4"));
  }
};

// Q_OBJECT stands in a .cpp file, so moc's code for the class is included below, after the class
// is defined.
QTEST_MAIN(CartScreenTest)
#include "cart_screen_test.moc"
