// The reports screen on the real window: opened from the drawer and closed
// with the back arrow, the chips and the cards they show, the empty period,
// "Exportar informe" and a sale added while the report is open, to the box
// and on the new-sale screen.

#include "screens/reports/reports_screen.h"

#include <QAccessible>
#include <QFile>
#include <QQuickItem>
#include <QTest>

#include "screens/reports/report_csv.h"
#include "support/app_test_env.h"
#include "support/screen_fixtures.h"

using namespace quilvo;
using brimlo::DateTime;
using quilvo::testing::AppTestEnvironment;
using quilvo::testing::AppTestWindow;
using quilvo::testing::item;
using quilvo::testing::makeProduct;
using quilvo::testing::makeSale;
using quilvo::testing::shownWithin;
using quilvo::testing::tabTo;
using quilvo::testing::waitForRoute;

namespace {

// Counts back from the real current date, because the screen opened here is given no date of its
// own. Noon leaves hours on both sides, so a clock change at night cannot push the sale into a
// neighbouring day.
DateTime daysAgoAtNoon(int days) {
  const QDate day = QDate::currentDate().addDays(-days);
  return DateTime::local(day.year(), day.month(), day.day(), 12);
}

/// Opens "/reports" and gives its state once the sums are ready.
ReportsScreenState* openReports(AppTestWindow& window) {
  // Waits in two steps: first until the stack has stopped moving and the screen exists, then until
  // its state has its sums. A null result means one of the waits ran out, so callers check it with
  // QVERIFY before they use the state.
  window.navigator().push("/reports");
  if (!QTest::qWaitFor([&] { return window.stackIdle() && window.find("reportsScreen"); })) return nullptr;
  auto* state = window.currentScreen()->property("state").value<ReportsScreenState*>();
  if (!state || !QTest::qWaitFor([&] { return state->ready(); })) return nullptr;
  return state;
}

/// The texts the cards show, "name value change" each.
QStringList shownCards(AppTestWindow& window) {
  QStringList texts;
  // The screen has six cards, numbered from 0. Value and change are looked up inside their own
  // card, since each card uses the same two object names.
  for (int i = 0; i < 6; ++i) {
    QQuickItem* card = item(window, "summaryCard_" + QString::number(i));
    texts << card->property("modelData").toMap().value("name").toString() + " " +
                 item(window, "cardValue", card)->property("text").toString() + " " +
                 item(window, "cardChange", card)->property("text").toString();
  }
  return texts;
}

// Builds the texts from the state in the format of shownCards, so that comparing the two lists
// tests the binding between state and cards rather than the figures themselves.
QStringList computedCards(const ReportsScreenState& state) {
  QStringList texts;
  for (const QVariant& card : state.cards()) {
    const QVariantMap m = card.toMap();
    texts << m["name"].toString() + " " + m["value"].toString() + " " + m["change"].toString();
  }
  return texts;
}

/// Presses `button` from the keyboard, as a user reaching it with Tab would.
void pressWithKeyboard(AppTestWindow& window, QQuickItem* button, Qt::Key key) {
  // The key goes to the window, which hands it to the item with the focus. The focus therefore has
  // to be on the button before the key is sent.
  button->forceActiveFocus(Qt::TabFocusReason);
  QTest::keyClick(&window.window(), key);
}

}  // namespace

// Every test builds its own environment before its window, so the window is destroyed first and no
// sale is left over for the next test. Sales are mostly added before the report opens; the last
// two tests add them afterwards on purpose.
class ReportsScreenTest : public QObject {
  Q_OBJECT

 private slots:
  void drawerOpensItAndTheBackArrowReturns() {
    AppTestEnvironment env;
    AppTestWindow window(env);
    QQuickItem* drawer = window.drawerOnCurrentScreen();
    QMetaObject::invokeMethod(drawer, "open");
    // "opened" turns true only when the opening transition has ended; a click before that could
    // miss the moving entry.
    QTRY_VERIFY(drawer->property("opened").toBool());
    window.click(window.find("drawerItem:/reports", drawer));
    QTRY_VERIFY(window.stackIdle());
    QCOMPARE(window.navigator().currentRoute(), QString("/reports"));
    QCOMPARE(window.currentScreen()->objectName(), QString("reportsScreen"));
    QCOMPARE(window.currentScreen()->property("title").toString(), QString("Informes"));
    window.click(item(window, "backButton", window.currentScreen()));
    QTRY_VERIFY(window.stackIdle());
    // A depth of 1 shows that the arrow took the report off the stack and did not push the earlier
    // screen a second time.
    QCOMPARE(window.navigator().depth(), 1);
  }

  // Each chip, pressed with Space or Enter, shows the cards its period
  // computes; "Hoy" and "Todo" differ by the older sale.
  void eachChipShowsItsCards() {
    AppTestEnvironment env;
    env.await(env.salesBox()->add(makeSale({SaleItem("Pan", 2, 1, 3)}, daysAgoAtNoon(0), "a")));
    env.await(env.salesBox()->add(makeSale({SaleItem("Té", 5, 2, 1)}, daysAgoAtNoon(400), "b")));
    AppTestWindow window(env);
    ReportsScreenState* state = openReports(window);
    QVERIFY(state);
    QCOMPARE(state->period(), int(ReportsScreenState::Last30Days));
    QTRY_COMPARE(shownCards(window), computedCards(*state));
    // The chip numbers follow the enum from Today to All, 0 to 5. Custom, number 6, is left out
    // because it opens a picker. Odd chips are pressed with Space and even ones with Return, so
    // both keys are covered in one pass.
    for (int chip = ReportsScreenState::Today; chip <= ReportsScreenState::All; ++chip) {
      pressWithKeyboard(window, item(window, "periodChip_" + QString::number(chip)),
                        chip % 2 ? Qt::Key_Space : Qt::Key_Return);
      QTRY_COMPARE(state->period(), chip);
      // This comparison retries because the cards may take the new values a little after the state
      // has changed its period.
      QTRY_COMPARE(shownCards(window), computedCards(*state));
    }
    QCOMPARE(shownCards(window)[3], QString("Ventas 2 —"));
    pressWithKeyboard(window, item(window, "periodChip_0"), Qt::Key_Space);
    QTRY_COMPARE(shownCards(window)[3], QString("Ventas 1 —"));
    QCOMPARE(shownCards(window)[5], QString("Unidades 3 —"));
  }

  // The top ten follows its switch: "Tarta" has the most revenue, "Pan" the most units.
  void theTopTenSwitch() {
    AppTestEnvironment env;
    // Pan brings 2 × 3 = 6 in revenue with 3 units, Tarta 18 × 1 = 18 with a single unit. The two
    // orders thus put different products first.
    env.await(env.salesBox()->add(makeSale({SaleItem("Pan", 2, 1, 3)}, daysAgoAtNoon(1), "a")));
    env.await(env.salesBox()->add(makeSale({SaleItem("Tarta", 18, 9, 1)}, daysAgoAtNoon(2), "b")));
    AppTestWindow window(env);
    ReportsScreenState* state = openReports(window);
    QVERIFY(state);
    // Looks the row up again on each call, so that a retried comparison never reads through a
    // pointer to a row that the list has replaced.
    const auto firstRow = [&] { return item(window, "topProduct_0")->property("modelData").toMap(); };
    QTRY_COMPARE(firstRow().value("name").toString(), QString("Tarta"));
    QCOMPARE(firstRow().value("valueText").toString(), QString("$18.00"));
    pressWithKeyboard(window, item(window, "topOrderChip_2"), Qt::Key_Space);  // "Unidades"
    QTRY_COMPARE(state->topOrder(), int(ReportsScreenState::ByUnits));
    QTRY_COMPARE(firstRow().value("name").toString(), QString("Pan"));
    // The whole map is compared, so the row has to show the state's own first entry and not just
    // the same name.
    QCOMPARE(firstRow(), state->topProducts().first().toMap());
  }

  // "Personalizado" opens the sales screen's range picker; its days become the period.
  void customPeriodFromThePicker() {
    AppTestEnvironment env;
    AppTestWindow window(env);
    ReportsScreenState* state = openReports(window);
    QVERIFY(state);
    pressWithKeyboard(window, item(window, "periodChip_6"), Qt::Key_Space);
    const QDate today = QDate::currentDate();
    const QString first = QDate(today.year(), today.month(), 1).toString(Qt::ISODate);
    QQuickItem* firstCell = nullptr;
    // The assignment sits inside the retried condition on purpose: the cell is searched for again
    // on each try until the picker has made it and shows it.
    QTRY_VERIFY((firstCell = window.find("day_" + first)) && firstCell->isVisible());
    window.click(firstCell);
    // The second click closes the range at today. On the first day of a month both clicks land on
    // the same cell, and the checks below then expect a period of one day.
    window.click(item(window, "day_" + today.toString(Qt::ISODate)));
    window.click(item(window, "pickerSaveButton"));
    QTRY_COMPARE(state->period(), int(ReportsScreenState::Custom));
    QCOMPARE(state->firstIsoDay(), first);
    QCOMPARE(state->lastIsoDay(), today.toString(Qt::ISODate));
  }

  // "Ver como tabla" shows the bars' figures, a row per bar under a header
  // row, read as table cells.
  void theChartAsATable() {
    AppTestEnvironment env;
    env.await(env.salesBox()->add(makeSale({SaleItem("Pan", 2, 1, 3)}, daysAgoAtNoon(1), "a")));
    AppTestWindow window(env);
    ReportsScreenState* state = openReports(window);
    QVERIFY(state);
    QQuickItem* table = item(window, "chartTable");
    // The table exists from the start and is only hidden, so one pointer serves both before and
    // after the switch.
    QVERIFY(!table->isVisible());
    pressWithKeyboard(window, item(window, "chartTableSwitch"), Qt::Key_Space);
    QTRY_VERIFY(table->isVisible());
    QVERIFY(!window.find("chartBar_0")->isVisible());
    // What a screen reader meets in a row: its table cells, by their names.
    const auto cells = [&](int row) {
      QStringList texts;
      // Without an accessible interface the loop does not run and the list stays empty, so the
      // comparison fails instead of the test crashing. Children with another role than Cell are
      // passed over.
      QAccessibleInterface* shown =
          QAccessible::queryAccessibleInterface(item(window, "chartTableRow_" + QString::number(row), table));
      for (int i = 0; shown && i < shown->childCount(); ++i)
        if (shown->child(i)->role() == QAccessible::Cell) texts << shown->child(i)->text(QAccessible::Name);
      return texts;
    };
    QCOMPARE(cells(0), (QStringList{"Periodo", "Ingresos", "Ganancias", "Periodo anterior"}));
    // The default period is 30 days with a bar for each day and ends today, so yesterday is the
    // last bar but one. The header takes row 0, which moves every bar down by one: bar 28 of 30
    // stands in row 29, the same as size − 1.
    const QVariantMap yesterday = state->buckets().at(state->buckets().size() - 2).toMap();
    // Three units at 2 with a cost of 1 give 6.00 in revenue and 3.00 in profit.
    QCOMPARE(cells(int(state->buckets().size()) - 1), (QStringList{yesterday["title"].toString(), "$6.00", "$3.00",
                                                                   yesterday["previousRevenueText"].toString()}));
  }

  // Tab reaches the chart; the arrows, Home and End move along its bars and
  // the bar reached is the chart's description.
  void keyboardMovesAlongTheBars() {
    AppTestEnvironment env;
    env.await(env.salesBox()->add(makeSale({SaleItem("Pan", 2, 1, 3)}, daysAgoAtNoon(0), "a")));
    AppTestWindow window(env);
    ReportsScreenState* state = openReports(window);
    QVERIFY(state);
    pressWithKeyboard(window, item(window, "periodChip_1"), Qt::Key_Space);  // "7 días"
    QTRY_COMPARE(state->buckets().size(), qsizetype(7));
    // Starts on the control just before the chart, so that a single Tab must land on the bars.
    // This fixes the tab order as well as the chart's ability to take the focus.
    item(window, "chartTableSwitch")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&window.window(), Qt::Key_Tab);
    QQuickItem* chart = item(window, "chartBars");
    QTRY_VERIFY(chart->hasActiveFocus());
    // Composes the expected sentence from the state's bucket, so the test does not depend on the
    // date it runs on.
    const auto described = [&](int bar) {
      const QVariantMap bucket = state->buckets().at(bar).toMap();
      return bucket["title"].toString() + ": ingresos " + bucket["revenueText"].toString() + ", ganancias " +
             bucket["profitText"].toString();
    };
    const auto description = [&] { return chart->property("currentText").toString(); };
    QCOMPARE(description(), described(0));
    QTest::keyClick(&window.window(), Qt::Key_Right);
    QTRY_COMPARE(description(), described(1));
    QTest::keyClick(&window.window(), Qt::Key_Left);
    QTest::keyClick(&window.window(), Qt::Key_Left);  // stays on the first
    QTRY_COMPARE(description(), described(0));
    QTest::keyClick(&window.window(), Qt::Key_End);
    QTRY_COMPARE(description(), described(6));
    // The last bar is today, where the only sale is: 2 × 3 = 6 in revenue and 1 × 3 = 3 in profit.
    // A literal check here keeps the test from only comparing the state with itself.
    QVERIFY(description().endsWith("ingresos $6.00, ganancias $3.00"));
    // The bar reached shows its tip.
    auto* tip = chart->findChild<QObject*>("chartTip");
    QVERIFY(tip);
    QTRY_VERIFY(tip->property("visible").toBool());
    QCOMPARE(tip->property("text").toString(), described(6));
  }

  // Tab scrolls the page so that the focused control shows, with its block
  // when that fits: the top ten with its switch, the export button with the
  // busiest hour above it, and back up to the chips.
  void tabKeepsTheFocusedBlockInView() {
    AppTestEnvironment env;
    std::vector<SaleItem> lines;
    // Ten different products fill all ten rows, which makes the block as tall as it gets and
    // pushes it below the visible part of the page.
    for (int i = 0; i < 10; ++i) lines.emplace_back("producto " + std::to_string(i), 1 + i, 0, 1);
    env.await(env.salesBox()->add(makeSale(lines, daysAgoAtNoon(1), "a")));
    AppTestWindow window(env);
    QVERIFY(openReports(window));
    QQuickItem* body = item(window, "reportsBody");
    const auto inView = [&](const QString& name) { return shownWithin(body, item(window, name)); };
    // The block has to start out of view; otherwise the later checks would pass without any
    // scrolling.
    QVERIFY(!inView("topProducts"));
    item(window, "chartTableSwitch")->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY(tabTo(window, "topOrderChip_0", 20));
    QTRY_VERIFY(inView("topProducts"));
    QVERIFY(tabTo(window, "exportReportButton", 20));
    QTRY_VERIFY(inView("exportReportButton"));
    QVERIFY(inView("busiestHour"));
    QVERIFY(tabTo(window, "periodChip_0", 20, Qt::ShiftModifier));
    QTRY_VERIFY(inView("periodChip_0"));
  }

  void anEmptyPeriodSaysSo() {
    AppTestEnvironment env;
    env.await(env.salesBox()->add(makeSale({SaleItem("Pan", 2, 1, 1)}, daysAgoAtNoon(100), "a")));
    AppTestWindow window(env);
    ReportsScreenState* state = openReports(window);
    QVERIFY(state);
    QQuickItem* empty = item(window, "emptyReportLabel");
    QTRY_VERIFY(empty->isVisible());
    QCOMPARE(empty->property("text").toString(), QString("No hay ventas en este periodo"));
    QVERIFY(!item(window, "revenueChart")->isVisible());
    pressWithKeyboard(window, item(window, "periodChip_5"), Qt::Key_Space);  // "Todo"
    QTRY_VERIFY(!empty->isVisible());
    QVERIFY(item(window, "revenueChart")->isVisible());
  }

  void exportWritesTheFileAndSharesIt() {
    AppTestEnvironment env;
    env.await(env.salesBox()->add(makeSale({SaleItem("Pan", 2, 1, 1)}, daysAgoAtNoon(3), "a")));
    AppTestWindow window(env);
    ReportsScreenState* state = openReports(window);
    QVERIFY(state);
    pressWithKeyboard(window, item(window, "exportReportButton"), Qt::Key_Space);
    const QString path = env.documentsDir() + "/informe_" + state->firstIsoDay() + "_" + state->lastIsoDay() + ".csv";
    // The share call is what tells the test that the export got through; only then is the file
    // opened.
    QTRY_COMPARE(env.fakes().share->calls.size(), std::size_t(1));
    QCOMPARE(env.fakes().share->calls[0].files, QStringList{path});
    QCOMPARE(env.fakes().share->calls[0].text, QString("Informe de ventas"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The expected bytes come from the same state's report, in order of revenue, as the switch was
    // not touched. What the bytes should be is tested in reports_test.
    QCOMPARE(file.readAll(), QByteArray::fromStdString(reportCsv(state->report(), ProductOrder::Revenue)));
  }

  void aSaleAddedShowsInTheOpenReport() {
    AppTestEnvironment env;
    env.await(env.salesBox()->add(makeSale({SaleItem("Pan", 2, 1, 1)}, daysAgoAtNoon(1), "a")));
    AppTestWindow window(env);
    ReportsScreenState* state = openReports(window);
    QVERIFY(state);
    QTRY_COMPARE(shownCards(window)[3], QString("Ventas 1 —"));
    env.await(env.salesBox()->add(makeSale({SaleItem("Café", 4, 1, 2)}, daysAgoAtNoon(0), "b")));
    // Awaiting the add covers the box's write only. The report follows the box on its own, so the
    // new count has to be waited for.
    QTRY_COMPARE(shownCards(window)[3], QString("Ventas 2 —"));
    QCOMPARE(shownCards(window), computedCards(*state));
  }

  // A sale recorded on the new-sale screen, opened over the report, shows in
  // the same report once the screen closes: its state follows the box, it is
  // not built anew.
  void aSaleRecordedOnTheNewSaleScreenShowsInTheReport() {
    AppTestEnvironment env;
    env.await(env.productsBox()->add(makeProduct("Café", 4, 1)));
    env.await(env.salesBox()->add(makeSale({SaleItem("Pan", 2, 1, 1)}, daysAgoAtNoon(1), "a")));
    AppTestWindow window(env);
    ReportsScreenState* state = openReports(window);
    QVERIFY(state);
    // One Pan at 2 with a cost of 1: revenue 2, profit 1, margin 1 / 2 = 50 %. These figures are
    // the base for the ones after the new sale.
    QTRY_COMPARE(shownCards(window).mid(0, 4),
                 (QStringList{"Ingresos $2.00 —", "Ganancias $1.00 —", "Margen 50.0 % —", "Ventas 1 —"}));
    const QString topProduct = "topProduct_0";
    QCOMPARE(item(window, topProduct)->property("modelData").toMap().value("name").toString(), QString("Pan"));

    window.navigator().push("/cart");
    QVERIFY(waitForRoute(window, "/cart"));
    QQuickItem* cart = window.currentScreen();
    // Lookups on this screen start at the cart, because the report still lies under it on the
    // stack. The box has one product, so row 0 is Café.
    QQuickItem* row = item(window, "cartProduct_0", cart);
    window.click(item(window, "plusButton", row));
    window.click(item(window, "plusButton", row));
    window.click(item(window, "saveSaleButton", cart));
    // Nothing here goes back by hand: saving has to close the screen and uncover the report.
    QVERIFY(waitForRoute(window, "/reports"));

    QCOMPARE(window.currentScreen()->property("state").value<ReportsScreenState*>(), state);
    // Two clicks on plus sell two Café at 4 with a cost of 1, adding 8 in revenue and 6 in profit.
    // With Pan that makes 10 and 7, a margin of 70 %, 10 / 2 sales = 5 a ticket and 1 + 2 = 3
    // units. Café now leads Pan by 8 to 2.
    QTRY_COMPARE(shownCards(window), (QStringList{"Ingresos $10.00 —", "Ganancias $7.00 —", "Margen 70.0 % —",
                                                  "Ventas 2 —", "Ticket medio $5.00 —", "Unidades 3 —"}));
    QTRY_COMPARE(item(window, topProduct)->property("modelData").toMap().value("name").toString(), QString("Café"));
    QCOMPARE(item(window, topProduct)->property("modelData").toMap().value("valueText").toString(), QString("$8.00"));
  }
};

// The tests open a real window, so they need the GUI application that this macro creates, not the
// bare core one.
QTEST_MAIN(ReportsScreenTest)
#include "reports_screen_test.moc"
