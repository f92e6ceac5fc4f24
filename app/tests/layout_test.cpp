// The screens' layout in a real window: the message bar against the floating
// button, the sale cards' margins and long names, the comment fields of the
// new-sale and edit-sale screens, the one colour scheme of every control,
// and the frames of the catalogue's and the edit-sale screen's dialogs.

#include <QQmlContext>
#include <QQmlExpression>
#include <QtTest>

#include "app_types.h"
#include "support/app_test_env.h"
#include "support/screen_fixtures.h"

using brimlo::DateTime;
using quilvo::testing::AppTestEnvironment;
using quilvo::testing::AppTestWindow;
using quilvo::testing::item;
using quilvo::testing::makeProduct;
using quilvo::testing::makeSale;
using quilvo::testing::makeSimpleSale;
using quilvo::testing::sceneRect;

namespace {

// The Material accent colour that `target` is drawn with.
QColor materialAccent(QQuickItem* target) {
  // The expression runs in the item's own QML context with the item as its scope, so the attached
  // `Material` object is the target's and includes what it inherits. If it cannot be evaluated the
  // result is an invalid colour, which never equals the expected accent.
  QQmlExpression expression(qmlContext(target), target, QStringLiteral("Material.accent"));
  return expression.evaluate().value<QColor>();
}

// The program's blue, the one accent of the whole window.
const QColor kAppAccent(0x1E, 0x88, 0xE5);

}  // namespace

class LayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void messageBarLeavesNewSaleClear_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("success") << "success";
    QTest::newRow("error") << "error";
    QTest::newRow("alert") << "alert";
    QTest::newRow("neutral") << "";
  }
  void messageBarLeavesNewSaleClear() {
    QFETCH(QString, kind);
    AppTestEnvironment env;
    AppTestWindow window(env);
    QQuickItem* fab = item(window, "newSaleFab");
    QQuickItem* bar = item(window, "messageBarPanel");
    const QRectF resting = sceneRect(fab);

    window.app().showMessage(QStringLiteral("Venta guardada"), kind);
    QTRY_COMPARE(bar->opacity(), 1.0);
    // The button rises while the bar slides in: wait for it to stand clear.
    QTRY_VERIFY(sceneRect(fab).bottom() <= sceneRect(bar).top() - 16);
    QCOMPARE(sceneRect(fab).right(), resting.right());  // it only rises
    QVERIFY(window.window().contentItem()->contains(sceneRect(fab).topLeft()));

    // The bar hides once its time is up (four seconds, shortened here);
    // the button settles back.
    item(window, "messageBar")->setProperty("showingMilliseconds", quilvo::testing::kShortMessageMs);
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), 8000);
    QTRY_COMPARE(sceneRect(fab), resting);
  }

  // The sales screen's body sits right under its title bar once its entrance
  // is over, and is there again after any screen pushed over it is gone.
  void salesBodyKeepsItsPlaceUnderPushedScreens_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("Productos") << "/products";
    QTest::newRow("Ajustes") << "/settings";
    QTest::newRow("an edit") << "/edit_sale";
    QTest::newRow("a saved sale") << "/cart";
  }
  void salesBodyKeepsItsPlaceUnderPushedScreens() {
    QFETCH(QString, route);
    AppTestEnvironment env;
    env.await(env.productsBox()->add(makeProduct("pan", 1.5)));
    const auto sale = makeSimpleSale("pan", 1.5, "first");
    env.await(env.salesBox()->add(sale));
    AppTestWindow window(env);
    QQuickItem* sales = window.currentScreen();
    QQuickItem* body = item(window, "salesBody", sales);
    QQuickItem* header = sales->property("header").value<QQuickItem*>();
    QVERIFY(header);
    const auto bodyTop = [&] { return sceneRect(body).top(); };
    QTRY_COMPARE(body->opacity(), 1.0);
    QTRY_COMPARE(bodyTop(), sceneRect(header).bottom());
    const QRectF resting = sceneRect(body);

    // The new sale and the edit open from the screen itself, as a user does.
    if (route == "/cart") {
      window.click(item(window, "newSaleButton", sales));
    } else if (route == "/edit_sale") {
      window.click(item(window, "saleCard_0", sales));
    } else {
      window.navigator().pushRoute(route);
    }
    QTRY_VERIFY(window.stackIdle());
    QCOMPARE(window.navigator().currentRoute(), route);
    if (route == "/cart") {
      QQuickItem* cart = window.currentScreen();
      window.click(item(window, "plusButton", item(window, "cartProduct_0", cart)));
      window.click(item(window, "saveSaleButton", cart));
      QTRY_COMPARE(window.navigator().currentRoute(), QStringLiteral("/"));
      QTRY_VERIFY(window.find("saleCard_1", sales));
    } else {
      window.navigator().pop();
    }
    QTRY_VERIFY(window.stackIdle());
    QCOMPARE(window.currentScreen(), sales);
    QTRY_COMPARE(sceneRect(body), resting);
    QCOMPARE(sceneRect(item(window, "revenueCard", sales)).top() - resting.top(), 4.0);
  }

  void saleCardsShareTheirMarginsAndKeepTheQuantity() {
    AppTestEnvironment env;
    auto box = env.salesBox();
    // 240 letters without a space cannot be wrapped at a word, so the name has to be cut off.
    const std::string longName(240, 'p');
    // The dates go down from 4 to 2 March, so with the newest first the rows 0, 1 and 2 are in the
    // order of these calls.
    env.await(box->add(makeSimpleSale("pan", 1, "one line", DateTime::local(2024, 3, 4))));
    env.await(box->add(makeSale({SaleItem("Café con leche de la casa", 1, 0, 2), SaleItem("té", 1, 0, 1)},
                                DateTime::local(2024, 3, 3), "two lines", "para llevar")));
    env.await(box->add(makeSale({SaleItem(longName, 1, 0, 12)}, DateTime::local(2024, 3, 2), "long name")));
    AppTestWindow window(env);

    // Newest first: one line, two lines with a comment, the long name.
    for (int row = 0; row < 3; ++row) {
      QQuickItem* card = item(window, QStringLiteral("saleCard_%1").arg(row));
      QQuickItem* background = card->property("background").value<QQuickItem*>();
      QQuickItem* bag = item(window, "bagSquare", card);
      // Sizes are zero until the layout has run, and margins measured before that would mean
      // nothing.
      QTRY_VERIFY(bag->width() > 0);
      // Both rectangles are brought into the card's coordinates. Their differences are then the
      // margins themselves, whatever row the card is in.
      const QRectF frame = background->mapRectToItem(card, QRectF(0, 0, background->width(), background->height()));
      const QRectF square = bag->mapRectToItem(card, QRectF(0, 0, bag->width(), bag->height()));
      const QString where = card->property("saleId").toString();
      // The left margin must be exactly 14 in every row. Above and below, 14 is only the minimum,
      // because a card with two lines and a comment is taller than the square and leaves more
      // room.
      QCOMPARE(square.left() - frame.left(), 14.0);
      QVERIFY2(square.top() - frame.top() >= 14.0, qPrintable(where));
      QVERIFY2(frame.bottom() - square.bottom() >= 14.0, qPrintable(where));
      if (row == 0) {  // the square is the tallest thing of a one-line card
        QCOMPARE(square.top() - frame.top(), 14.0);
        QCOMPARE(frame.bottom() - square.bottom(), 14.0);
      }
    }

    QQuickItem* longCard = item(window, "saleCard_2");
    QQuickItem* name = item(window, "itemName", longCard);
    QQuickItem* quantity = item(window, "itemQuantity", longCard);
    QCOMPARE(quantity->property("text").toString(), QStringLiteral(" x12"));
    QTRY_VERIFY(name->property("truncated").toBool());
    QVERIFY(quantity->isVisible());
    // A width below the implicit width would mean that the quantity was squeezed. The long name
    // has to give way instead, so "x12" can always be read.
    QVERIFY(quantity->width() >= quantity->implicitWidth());
    QVERIFY(sceneRect(quantity).right() <= sceneRect(longCard).right() - 14);
    // The half pixel allows for positions that are rounded during layout.
    QVERIFY(sceneRect(name).right() <= sceneRect(quantity).left() + 0.5);

    // A name that fits is shown whole.
    for (const char* row : {"saleCard_0", "saleCard_1"})
      QVERIFY2(!item(window, "itemName", item(window, row))->property("truncated").toBool(), row);
    QCOMPARE(item(window, "itemName", item(window, "saleCard_1"))->property("text").toString(),
             QStringLiteral("Café con leche de la casa"));
  }

  // The new sale's field starts empty, the edited sale's with its comment:
  // in both the label stays on the frame once there is text.
  void commentFieldKeepsItsLabelAndScrollsPastTwoLines_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("startingText");
    QTest::newRow("new sale") << "/cart"
                              << "Comentario (opcional)"
                              << "";
    QTest::newRow("edited sale") << "/edit_sale"
                                 << "Comentario"
                                 << "mesa 2";
  }
  void commentFieldKeepsItsLabelAndScrollsPastTwoLines() {
    QFETCH(QString, route);
    QFETCH(QString, label);
    QFETCH(QString, startingText);
    AppTestEnvironment env;
    env.await(env.productsBox()->add(makeProduct("pan", 1.5)));
    const auto sale = makeSale({SaleItem("pan", 1.5, 0, 1)}, DateTime::local(2024, 3, 4), "s", "mesa 2");
    env.await(env.salesBox()->add(sale));
    AppTestWindow window(env);
    QVariantMap arguments;
    // The edit screen gets the very sale that was added to the box, while the new-sale screen gets
    // an empty map. That is where the two starting texts come from.
    if (route == "/edit_sale") arguments["sale"] = quilvo::recordToVariant(sale);
    window.navigator().pushRoute(route, arguments);
    QTRY_VERIFY(window.stackIdle());
    QQuickItem* screen = window.currentScreen();
    QQuickItem* field = item(window, "commentField", screen);
    QQuickItem* scroll = item(window, "commentScroll", screen);
    QQuickItem* labelItem = item(window, "commentLabel", screen);
    QCOMPARE(field->property("text").toString(), startingText);
    QVERIFY(labelItem->isVisible());
    QCOMPARE(labelItem->property("text").toString(), label);
    // The height is worked out from the field's own font and paddings, so the test holds for any
    // font on the machine. With a line spacing of 20 and paddings of 24 in total, the box must be
    // 64 high.
    const qreal lineSpacing = QFontMetricsF(field->property("font").value<QFont>()).lineSpacing();
    const qreal paddings = field->property("topPadding").toReal() + field->property("bottomPadding").toReal();
    QCOMPARE(scroll->height(), 2 * lineSpacing + paddings);

    // The text is emptied so that both screens type the same four lines from the same start,
    // whatever comment was there.
    field->setProperty("text", QString());
    window.click(field);
    QTRY_VERIFY(field->hasActiveFocus());
    quilvo::testing::typeText(&window.window(), "uno");
    QVERIFY(labelItem->isVisible());
    QCOMPARE(labelItem->property("text").toString(), label);
    for (const char* line : {"dos", "tres", "cuatro"}) {
      QTest::keyClick(&window.window(), Qt::Key_Return);
      quilvo::testing::typeText(&window.window(), line);
    }
    QCOMPARE(field->property("text").toString(), QStringLiteral("uno\ndos\ntres\ncuatro"));
    QCOMPARE(scroll->height(), 2 * lineSpacing + paddings);  // still two lines high
    auto* flickable = scroll->property("contentItem").value<QQuickItem*>();
    QVERIFY(flickable);
    // Four lines in a box for two leave two lines above the view once the last one is shown. With
    // a spacing of 20 the content must have moved by about 40; one pixel is allowed for rounding.
    QTRY_VERIFY(flickable->property("contentY").toReal() >= 2 * lineSpacing - 1);  // the typed line is in view
    QVERIFY(labelItem->isVisible());
  }

  void everyControlFollowsTheAppPalette() {
    AppTestEnvironment env;
    env.await(env.productsBox()->add(makeProduct("pan", 1.5)));
    AppTestWindow window(env);
    QCOMPARE(materialAccent(item(window, "searchField")), kAppAccent);

    window.navigator().pushRoute("/products");
    QTRY_VERIFY(window.stackIdle());
    QQuickItem* screen = window.currentScreen();
    // The dialog is opened because its controls live in the window's overlay and not under the
    // screen, so they could miss a colour set on the page. For the same reason they are looked up
    // below without the screen as root.
    window.click(item(window, "addProductButton", screen));
    QObject* dialog = screen->property("dialog").value<QObject*>();
    QTRY_VERIFY(dialog->property("opened").toBool());
    for (const char* name : {"nameField", "priceField", "costField", "dialogActionButton"})
      QVERIFY2(materialAccent(item(window, name)) == kAppAccent, name);
  }

  // The frame drawn round a dialog of the catalogue and of the edit-sale
  // screen is not cut by a title or button strip filled over it.
  void dialogFramesStayWhole() {
    AppTestEnvironment env;
    env.await(env.productsBox()->add(makeProduct("pan", 1.5)));
    env.await(env.salesBox()->add(makeSimpleSale("pan", 1.5, "one")));
    AppTestWindow window(env);
    // The strip of `dialog` filled over its frame, or "".
    const auto filledStrip = [](QObject* dialog) -> QString {
      for (const char* strip : {"header", "footer"}) {
        auto* part = dialog->property(strip).value<QQuickItem*>();
        auto* fill = part ? part->property("background").value<QQuickItem*>() : nullptr;
        const QVariant color = fill ? fill->property("color") : QVariant();
        if (!part || (color.isValid() && color.value<QColor>().alpha() > 0)) return QString::fromLatin1(strip);
      }
      return {};
    };

    window.navigator().pushRoute("/products");
    QTRY_VERIFY(window.stackIdle());
    QQuickItem* screen = window.currentScreen();
    window.click(item(window, "addProductButton", screen));
    QObject* productDialog = screen->property("dialog").value<QObject*>();
    QTRY_VERIFY(productDialog->property("opened").toBool());
    QCOMPARE(filledStrip(productDialog), QString());
    QMetaObject::invokeMethod(productDialog, "close");
    QTRY_VERIFY(!productDialog->property("visible").toBool());
    window.navigator().pop();
    QTRY_VERIFY(window.stackIdle());

    clickOnceShown(window, "saleCard_0");
    QTRY_VERIFY(window.stackIdle());
    screen = window.currentScreen();
    for (const char* name : {"addDialog", "deleteDialog"}) {
      QObject* dialog = screen->property(name).value<QObject*>();
      QVERIFY2(dialog, name);
      QCOMPARE(filledStrip(dialog), QString());
    }
  }
};

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
