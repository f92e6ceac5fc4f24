// The product list: number parsing and the dialog's starting texts, add,
// edit in place, delete, and the catalogue model's row updates.

#include "screens/product_list_screen.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <limits>

#include "support/app_test_env.h"
#include "support/screen_fixtures.h"

using quilvo::ProductListScreenState;
using quilvo::ProductsModel;
using quilvo::testing::AppTestEnvironment;
using quilvo::testing::AppTestWindow;
using quilvo::testing::item;
using quilvo::testing::makeProduct;

namespace {

// Reads by position straight from the box, so the checks see what was stored and not what the
// screen's state or model reports.
std::shared_ptr<Product> productAt(AppTestEnvironment& env, std::size_t position) {
  return env.productsBox()->getAt(position).recordAs<Product>();
}

}  // namespace

// Most tests drive ProductListScreenState or ProductsModel directly and the last goes through the
// real window. Box writes reach the model later through the event loop, so tests wait on a signal
// before they read the rows.
class ProductListScreenTest : public QObject {
  Q_OBJECT

 private slots:
  // The rule behind the rows: outer white space is dropped, then the whole text must be a finite
  // decimal number. Anything else gives 0.0 and no error, so a caller cannot tell a bad text from
  // a typed zero.
  void parseAmount_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("amount");
    QTest::newRow("decimal point") << "12.5" << 12.5;
    // The comma is no decimal separator, and the part before it is not kept: the result is 0.0,
    // neither 12.5 nor 12.
    QTest::newRow("decimal comma") << "12,5" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("spaces around") << "  7.25 \t" << 7.25;
    QTest::newRow("sign and exponent") << "-1.5e2" << -150.0;
    QTest::newRow("plus sign") << "+3" << 3.0;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("trailing point") << "4." << 4.0;
    QTest::newRow("trailing garbage") << "12abc" << 0.0;
    QTest::newRow("space inside") << "1 2" << 0.0;
    QTest::newRow("currency sign") << "$5" << 0.0;
    // Some number parsers accept these words; here they must not let a value that is not finite
    // into a price.
    QTest::newRow("NaN word") << "NaN" << 0.0;
    QTest::newRow("Infinity word") << "Infinity" << 0.0;
    // Too large for a double, whose limit is near 1.8e308; the result must be 0.0 and not
    // infinity.
    QTest::newRow("overflow") << "1e999" << 0.0;
    QTest::newRow("hex") << "0x10" << 0.0;
  }
  void parseAmount() {
    QFETCH(QString, text);
    QFETCH(double, amount);
    // QCOMPARE allows doubles a small relative difference, but against 0.0 that allowance is nil,
    // so the rejected texts must give exactly zero.
    QCOMPARE(quilvo::parseAmount(text), amount);
  }

  // The text has at least one decimal, so 12 becomes "12.0", and otherwise just the digits needed
  // to read the same value back: "0.1", not a long tail.
  void amountFieldText_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 12.0 << "12.0";
    QTest::newRow("half") << 12.5 << "12.5";
    QTest::newRow("shortest") << 0.1 << "0.1";
    QTest::newRow("negative") << -3.0 << "-3.0";
  }
  void amountFieldText() {
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(quilvo::amountFieldText(amount), text);
  }

  void addFromAnEmptyCatalogue() {
    AppTestEnvironment env;
    ProductListScreenState state;
    // The tester watches the model's signals and turns any breach of the item model rules into a
    // test failure. It is attached before the box so that it also sees the first fill.
    QAbstractItemModelTester tester(state.products(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    state.setBox(env.productsBox());
    QVERIFY(state.empty());
    // Created after setBox(), so the count covers the change made by the new product alone.
    QSignalSpy empty(&state, &ProductListScreenState::emptyChanged);
    QSignalSpy dialog(&state, &ProductListScreenState::dialogRequested);

    // Without a position the dialog is prepared for a new product. The call sets the texts and
    // emits dialogRequested; the box is written by submitProductDialog().
    state._addOrEditProduct();
    QCOMPARE(dialog.count(), 1);
    QCOMPARE(state.dialogTitle(), QStringLiteral("Nuevo Producto"));
    QCOMPARE(state.dialogActionText(), QStringLiteral("Agregar"));
    QCOMPARE(state.dialogName(), QString());
    // Empty fields are accepted: the product gets an empty name, and both amounts go through as
    // 0.0, so the cost is a recorded zero and not a missing value.
    state.submitProductDialog("", "", "");
    QTRY_COMPARE(empty.count(), 1);
    QVERIFY(!state.empty());
    QCOMPARE(state.products()->rowCount(), 1);
    auto stored = productAt(env, 0);
    QCOMPARE(stored->name(), std::string());
    QCOMPARE(stored->price(), 0.0);
    QCOMPARE(stored->cost(), std::optional<double>(0.0));
  }

  void editKeepsPositionAndKeys() {
    AppTestEnvironment env;
    auto box = env.productsBox();
    env.await(box->add(makeProduct("uno", 1, 0.5)));
    env.await(box->add(makeProduct("dos", 2, 1)));
    env.await(box->add(makeProduct("tres", 12, std::nullopt)));
    env.await(box->add(makeProduct("cuatro", 4, 2)));
    // Kept for comparison: saving an edit as a delete and an add would change the keys and could
    // move the record.
    const auto keysBefore = box->keys();
    ProductListScreenState state;
    state.setBox(box);
    QAbstractItemModelTester tester(state.products(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(state.products(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(state.products(), &QAbstractItemModel::modelReset);

    // Positions count from zero, so 2 is "tres", the product without a cost.
    state._addOrEditProduct(2);
    QCOMPARE(state.dialogTitle(), QStringLiteral("Editar Producto"));
    QCOMPARE(state.dialogActionText(), QStringLiteral("Guardar"));
    QCOMPARE(state.dialogName(), QStringLiteral("tres"));
    QCOMPARE(state.dialogPrice(), QStringLiteral("12.0"));
    QCOMPARE(state.dialogCost(), QString());  // no cost recorded
    state.submitProductDialog("tres bis", " 12.75 ", "");
    QTRY_COMPARE(changed.count(), 1);  // the model has seen the write

    QCOMPARE(box->keys(), keysBefore);
    auto edited = productAt(env, 2);
    QCOMPARE(edited->name(), std::string("tres bis"));
    QCOMPARE(edited->price(), 12.75);
    // The empty cost field is stored as 0.0, so saving the dialog turns an unrecorded cost into a
    // recorded zero.
    QCOMPARE(edited->cost(), std::optional<double>(0.0));
    QCOMPARE(productAt(env, 3)->name(), std::string("cuatro"));
    // One row changed in place; the view was not reset.
    QCOMPARE(reset.count(), 0);
    // Checked again after the wait, together with the reset count: a model that rebuilt itself
    // would lose the view's scroll position and delegates.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 2);
    QCOMPARE(state.products()->data(state.products()->index(2), ProductsModel::PriceTextRole).toString(),
             QStringLiteral("$12.75"));
  }

  void deleteRemovesOneRow() {
    AppTestEnvironment env;
    auto box = env.productsBox();
    env.await(box->add(makeProduct("uno", 1)));
    env.await(box->add(makeProduct("dos", 2)));
    ProductListScreenState state;
    state.setBox(box);
    QAbstractItemModelTester tester(state.products(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy removed(state.products(), &QAbstractItemModel::rowsRemoved);
    // Takes the position in the list; the remaining product then moves up to row 0.
    state._deleteProduct(0);
    QTRY_COMPARE(removed.count(), 1);
    QCOMPARE(box->length(), std::size_t(1));
    QCOMPARE(state.products()->rowCount(), 1);
    QCOMPARE(state.products()->data(state.products()->index(0), ProductsModel::NameRole).toString(),
             QStringLiteral("dos"));
  }

  // One model is taken through all steps, so each starts from the rows the last one left: fill,
  // remove from the middle, insert in front, replace several, empty, refill, and keep one from the
  // middle. The steps reuse the same four objects, and products() is compared by pointer, so order
  // and identity both count.
  void modelFollowsAnyChange() {
    ProductsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto a = makeProduct("a", 1), b = makeProduct("b", 2), c = makeProduct("c", 3), d = makeProduct("d", 4);
    const std::vector<std::vector<std::shared_ptr<Product>>> steps = {
        {a, b, c}, {a, c}, {d, a, c}, {d, b}, {}, {c, a, b, d}, {b},
    };
    for (const auto& step : steps) {
      model.setProducts(step);
      QCOMPARE(model.products(), step);
      QCOMPARE(model.rowCount(), int(step.size()));
      for (std::size_t i = 0; i < step.size(); ++i)
        QCOMPARE(model.data(model.index(int(i)), ProductsModel::NameRole).toString(),
                 QString::fromStdString(step[i]->name()));
    }
  }

  // The dialog on the real window: typed texts, and a click outside stores nothing.
  void dialogThroughTheWindow() {
    AppTestEnvironment env;
    env.await(env.productsBox()->add(makeProduct("pan", 1.5, 0.5)));
    AppTestWindow window(env);
    window.navigator().pushRoute("/products");
    QTRY_VERIFY(window.stackIdle());
    QQuickItem* screen = window.currentScreen();
    QCOMPARE(screen->objectName(), QStringLiteral("productListScreen"));
    QVERIFY(!item(window, "emptyLabel", screen)->isVisible());

    // The button is searched for inside its row because other rows can have a button of the same
    // name.
    window.click(item(window, "editButton", item(window, "productRow_0", screen)));
    QObject* dialog = screen->property("dialog").value<QObject*>();
    // A popup is "opened" once its opening transition has ended, so clicks sent after this meet a
    // dialog at rest.
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(dialog->property("title").toString(), QStringLiteral("Editar Producto"));
    QQuickItem* price = item(window, "priceField");
    QCOMPARE(price->property("text").toString(), QStringLiteral("1.5"));
    QCOMPARE(item(window, "costField")->property("text").toString(), QStringLiteral("0.5"));

    // Dismissed by a click outside: nothing stored.
    QTest::mouseClick(&window.window(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(productAt(env, 0)->price(), 1.5);

    window.click(item(window, "addProductButton", screen));
    QTRY_VERIFY(dialog->property("opened").toBool());
    // The same dialog object is used again, so the title shows that the state of the dismissed
    // edit was replaced.
    QCOMPARE(dialog->property("title").toString(), QStringLiteral("Nuevo Producto"));
    window.click(item(window, "nameField"));
    quilvo::testing::typeText(&window.window(), "leche");
    window.click(item(window, "priceField"));
    // Typed with a comma on purpose: the field lets it through, parseAmount() gives 0.0, and that
    // is the price checked in the box below.
    quilvo::testing::typeText(&window.window(), "0,9");
    window.click(item(window, "dialogActionButton"));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(env.productsBox()->length(), std::size_t(2));
    QCOMPARE(productAt(env, 1)->name(), std::string("leche"));
    QCOMPARE(productAt(env, 1)->price(), 0.0);
    // The model has to show the new product as a second row as well, not just the box.
    QVERIFY(item(window, "productRow_1", screen));
  }
};

// Creates the application object that the window needs, then runs the slots; parseAmount and
// amountFieldText run once for each row of their _data slots.
QTEST_MAIN(ProductListScreenTest)
#include "product_list_screen_test.moc"
