// The sales screen's state: load and re-filter order, search, date range,
// totals, deletion by id, the card texts and the money text; a big ledger
// read in slices while the box changes, is closed or the screen goes.

#include "screens/sales_screen.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>
#include <clocale>
#include <cmath>
#include <limits>
#include <map>

#include "screens/date_range_selection.h"
#include "screens/ledger/sale_index.h"
#include "screens/ledger/sale_walk.h"
#include "screens/money.h"
#include "screens/sales_list_model.h"
#include "support/accessible_tree.h"
#include "support/app_test_env.h"
#include "support/screen_fixtures.h"

using brimlo::DateTime;
using quilvo::SalesListModel;
using quilvo::SalesScreenState;
using quilvo::testing::AppTestEnvironment;
using quilvo::testing::AppTestWindow;
using quilvo::testing::item;
using quilvo::testing::makeSale;
using quilvo::testing::makeSimpleSale;

namespace {

QStringList shownIds(SalesScreenState& state) {
  QStringList ids;
  auto* model = state.sales();
  for (int row = 0; row < model->rowCount(); ++row)
    ids << model->data(model->index(row), SalesListModel::SaleIdRole).toString();
  return ids;
}

// One line of a seeded ledger: one unit of `name` at `price` (cost 0) as
// sale `id`, on March `day` of 2024 at `hour`.
struct MarchSale {
  const char* name;
  double price;
  const char* id;
  int day;
  int hour = 0;
};

// Stores `sales` in box "sales" in the order given, each write awaited.
void seedMarch(AppTestEnvironment& env, std::initializer_list<MarchSale> sales) {
  for (const MarchSale& sale : sales)
    env.await(env.salesBox()->add(
        makeSimpleSale(sale.name, sale.price, sale.id, DateTime::local(2024, 3, sale.day, sale.hour))));
}

QVariant cardData(SalesScreenState& state, int row, int role) {
  return state.sales()->data(state.sales()->index(row), role);
}

// Runs `work` once `turns` more turns of the engine's event loop have run (at
// once for 0): a task posted from a task runs after everything queued before
// it, so with a walk reading one slice per turn, `work` runs between slice
// `turns` and the next.
void afterTurns(int turns, std::function<void()> work) {
  if (turns == 0) {
    work();
    return;
  }
  brimlo::EventLoop::current().post(
      [turns, work = std::move(work)]() mutable { afterTurns(turns - 1, std::move(work)); });
}

// A ledger walked two sales per slice: keys 0, 10, ..., 90, dated one day
// apart, with room for new keys between them.
constexpr int kWalkedSales = 10;
const SalesScreenState::LoadOptions kSlicedLoad{.backgroundFrom = 1, .newestFirstShown = 2, .walkSlice = 2};

void fillWalkedLedger(AppTestEnvironment& env) {
  for (int i = 0; i < kWalkedSales; ++i)
    env.await(env.salesBox()->put(10 * i, makeSimpleSale(i % 2 ? "pan" : "leche", 1 + i, "s" + std::to_string(10 * i),
                                                         DateTime::local(2024, 3, 1 + i, 9))));
}

// "+k" stores a new sale under the new key k, "~k" a new sale object under
// k (an edit: new id, date and price), "-k" deletes k; not awaited.
void changeLedger(brimlo::BoxBaseImpl& box, const QString& changes) {
  for (const QString& change : changes.split(' ', Qt::SkipEmptyParts)) {
    const int key = change.mid(1).toInt();
    const bool added = change[0] == '+';
    if (change[0] == '-') {
      box.deleteKey(key);
    } else {
      box.put(key, makeSimpleSale("té", 0.5 + key, (added ? "a" : "e") + std::to_string(key),
                                  DateTime::local(2024, added ? 4 : 2, 1 + key % 28, 9)));
    }
  }
}

}  // namespace

class SalesScreenTest : public QObject {
  Q_OBJECT

 private slots:
  void moneyText_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 10.0 << "$10.00";
    QTest::newRow("no grouping") << 1234.5 << "$1234.50";
    QTest::newRow("loss") << -3.0 << "$-3.00";
    QTest::newRow("negative half") << -2.5 << "$-2.50";
    QTest::newRow("zero") << 0.0 << "$0.00";
    QTest::newRow("sum with binary error") << 0.1 + 0.2 << "$0.30";
    QTest::newRow("just below a half cent") << 2.675 << "$2.67";
    QTest::newRow("exact half cent rounds up") << 0.125 << "$0.13";
    QTest::newRow("exact half cent of a loss") << -0.125 << "$-0.13";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "$NaN";
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "$Infinity";
    QTest::newRow("huge") << 1e21 << "$1e+21";
    QTest::newRow("large but fixed") << 123456789012.345 << "$123456789012.35";
  }
  void moneyText() {
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(quilvo::moneyText(amount), text);
  }

  void moneyTextIgnoresTheProcessLocale() {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    // es_ES.UTF-8 is installed by scripts/install-deps.sh; "Spanish_Spain" is
    // its name in MinGW's C library (msvcrt), which knows no "es-ES".
    bool commaLocale = false;
    for (const char* name : {"es_ES.UTF-8", "es_ES.utf8", "es-ES", "Spanish_Spain"})
      commaLocale = commaLocale || std::setlocale(LC_NUMERIC, name) != nullptr;
    QVERIFY2(commaLocale, "no Spanish locale installed (run scripts/install-deps.sh)");
    const QString decimalPoint = QString::fromLatin1(std::localeconv()->decimal_point);
    const QString text = quilvo::moneyText(1234.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
    QCOMPARE(decimalPoint, QStringLiteral(","));
    QCOMPARE(text, QStringLiteral("$1234.50"));
  }

  void lowercased_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lower");
    QTest::newRow("ascii") << "Café CON Leche"
                           << "café con leche";
    QTest::newRow("latin-1 capitals") << "ÑANDÚ ÀÉÎÕÜ"
                                      << "ñandú àéîõü";
    QTest::newRow("multiplication sign and sharp s") << "2×3 STRAßE"
                                                     << "2×3 straße";
    QTest::newRow("greek") << "ΑΒΓ"
                           << "αβγ";
    QTest::newRow("dotted capital I, full mapping") << "İ"
                                                    << "i̇";
    QTest::newRow("emoji") << "☕ CAFÉ"
                           << "☕ café";
  }
  void lowercased() {
    QFETCH(QString, text);
    QFETCH(QString, lower);
    QCOMPARE(QString::fromStdString(quilvo::lowercased(text.toStdString())), lower);
  }

  void emptyBoxThenFirstSale() {
    AppTestEnvironment env;
    SalesScreenState state;
    QAbstractItemModelTester tester(state.sales(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(state.ready());
    QVERIFY(!state.hasSales());
    QCOMPARE(state.sales()->rowCount(), 0);

    QSignalSpy totals(&state, &SalesScreenState::totalsChanged);
    env.await(env.salesBox()->add(makeSimpleSale("pan", 2.5, "a")));
    QTRY_VERIFY(state.hasSales());
    QVERIFY(totals.count() >= 1);
    QCOMPARE(state.totalRevenueText(), QStringLiteral("$2.50"));
    QCOMPARE(state.sales()->rowCount(), 0);  // the list waits for the next load
    state._loadSales();
    QCOMPARE(shownIds(state), QStringList{"a"});
  }

  // Load sorts newest first; every re-filter shows box order (oldest first)
  // until the next load, which keeps the search and sorts again.
  void reFilterTurnsTheOrderOver() {
    AppTestEnvironment env;
    seedMarch(env, {{"pan", 1, "m1", 1, 9}, {"pan", 1, "m3", 3, 9}, {"pan", 1, "m2", 2, 9}});
    SalesScreenState state;
    QAbstractItemModelTester tester(state.sales(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(shownIds(state), (QStringList{"m3", "m2", "m1"}));

    state.setSearchText("p");
    QCOMPARE(shownIds(state), (QStringList{"m1", "m3", "m2"}));
    state._loadSales();
    QCOMPARE(state.searchText(), QStringLiteral("p"));
    QCOMPARE(shownIds(state), (QStringList{"m3", "m2", "m1"}));

    state.setDateRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    QCOMPARE(shownIds(state), (QStringList{"m1", "m3", "m2"}));
    state._loadSales();
    QCOMPARE(shownIds(state), (QStringList{"m3", "m2", "m1"}));
    state.clearDateRange();
    QCOMPARE(shownIds(state), (QStringList{"m1", "m3", "m2"}));
  }

  void search_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("shown");
    // Box order: café line, cafetería comment, té only, split "ab" / "cd".
    QTest::newRow("upper case finds line and comment") << "CAF" << QStringList{"line", "comment"};
    QTest::newRow("accented upper case") << "CAFÉ" << QStringList{"line"};
    QTest::newRow("empty keeps all") << "" << QStringList{"line", "comment", "tea", "split"};
    QTest::newRow("not trimmed") << " té" << QStringList{};
    QTest::newRow("second line of a sale") << "cd" << QStringList{"split"};
    QTest::newRow("no match across line and comment") << "bc" << QStringList{};
    QTest::newRow("no match across two lines") << "bq" << QStringList{};
  }
  void search() {
    QFETCH(QString, search);
    QFETCH(QStringList, shown);
    AppTestEnvironment env;
    auto box = env.salesBox();
    const auto when = DateTime::local(2024, 3, 5, 10);
    env.await(box->add(makeSale({SaleItem("Café", 2, 1, 2)}, when, "line")));
    env.await(box->add(makeSale({SaleItem("Pan", 1, 0.5, 1)}, when, "comment", "cafetería")));
    env.await(box->add(makeSale({SaleItem("Té", 3, 1, 1)}, when, "tea")));
    env.await(box->add(makeSale({SaleItem("ab", 1, 0, 1), SaleItem("qcd", 1, 0, 1)}, when, "split", "xyz")));
    SalesScreenState state;
    state.setSearchText(search);
    QCOMPARE(shownIds(state), shown);
    // Totals always cover every sale.
    QCOMPARE(state.totalRevenue(), 4.0 + 1.0 + 3.0 + 2.0);
  }

  void dateRangeKeepsWholeDays() {
    AppTestEnvironment env;
    auto box = env.salesBox();
    env.await(box->add(makeSimpleSale("x", 1, "9th evening", DateTime::local(2024, 3, 9, 18))));
    env.await(box->add(makeSimpleSale("x", 1, "10th midnight", DateTime::local(2024, 3, 10))));
    env.await(box->add(makeSimpleSale("x", 1, "12th last ms", DateTime::local(2024, 3, 12, 23, 59, 59, 999))));
    env.await(box->add(makeSimpleSale("x", 1, "13th midnight", DateTime::local(2024, 3, 13))));
    SalesScreenState state;
    QSignalSpy rangeSpy(&state, &SalesScreenState::rangeChanged);
    state.setDateRange(QDate(2024, 3, 10), QDate(2024, 3, 12));
    QCOMPARE(rangeSpy.count(), 1);
    QVERIFY(state.rangeSet());
    QCOMPARE(state.rangeText(), QStringLiteral("Filtrado: 10/3 - 12/3"));
    QCOMPARE(shownIds(state), (QStringList{"10th midnight", "12th last ms"}));

    state.setSearchText("nothing like it");
    QCOMPARE(shownIds(state), QStringList{});
    state.setSearchText("");
    state.clearDateRange();
    QVERIFY(!state.rangeSet());
    QCOMPARE(state.rangeText(), QString());
    QCOMPARE(shownIds(state).size(), 4);
  }

  void cardTexts() {
    AppTestEnvironment env;
    auto box = env.salesBox();
    std::vector<SaleItem> five;
    for (int i = 1; i <= 5; ++i) five.emplace_back("item" + std::to_string(i), 1, 0, i);
    env.await(box->add(makeSale(std::move(five), DateTime::local(2024, 3, 5, 8), "five", "  ")));
    env.await(box->add(makeSale({SaleItem("café", 5, 6, 2), SaleItem("pan", 0, 0, 1)}, DateTime::local(2024, 12, 25, 8),
                                "two", "para llevar")));
    SalesScreenState state;
    // Newest first: "two" (25 Dec) then "five" (5 Mar).
    QCOMPARE(cardData(state, 0, SalesListModel::ItemLinesRole).toStringList(), (QStringList{"café x2", "pan x1"}));
    QCOMPARE(cardData(state, 0, SalesListModel::MoreItemsRole).toString(), QString());
    QCOMPARE(cardData(state, 0, SalesListModel::CommentRole).toString(), QStringLiteral("para llevar"));
    QCOMPARE(cardData(state, 0, SalesListModel::DateTextRole).toString(), QStringLiteral("25/12"));
    QCOMPARE(cardData(state, 0, SalesListModel::RevenueTextRole).toString(), QStringLiteral("$10.00"));
    QCOMPARE(cardData(state, 1, SalesListModel::ItemLinesRole).toStringList(), (QStringList{"item1 x1", "item2 x2"}));
    QCOMPARE(cardData(state, 1, SalesListModel::MoreItemsRole).toString(), QStringLiteral("+3 más..."));
    QCOMPARE(cardData(state, 1, SalesListModel::DateTextRole).toString(), QStringLiteral("5/3"));
    // Profit: (5 - 6) * 2 + 0 + (1 - 0) * (1 + 2 + 3 + 4 + 5) = 13.
    QCOMPARE(state.totalProfitText(), QStringLiteral("$13.00"));
  }

  void lossShowsNegativeProfit() {
    AppTestEnvironment env;
    env.await(env.salesBox()->add(
        makeSale({SaleItem("x", 1, 3.5, 1), SaleItem("y", 2, 2, 1)}, DateTime::local(2024, 3, 1), "loss")));
    SalesScreenState state;
    QCOMPARE(state.totalProfitText(), QStringLiteral("$-2.50"));
    QCOMPARE(state.totalRevenueText(), QStringLiteral("$3.00"));
  }

  void deleteById() {
    AppTestEnvironment env;
    auto box = env.salesBox();
    seedMarch(env, {{"a", 10, "keep", 1}, {"b", 4, "gone", 2}});
    SalesScreenState state;
    QAbstractItemModelTester tester(state.sales(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy messages(&state, &SalesScreenState::messageRequested);
    QCOMPARE(state.totalRevenue(), 14.0);

    state._deleteSale("no such id");
    QCOMPARE(messages.count(), 0);
    QCOMPARE(box->length(), std::size_t(2));

    state._deleteSale("gone");
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("Venta eliminada"));
    QCOMPARE(messages.at(0).at(1).toString(), QStringLiteral("alert"));
    QCOMPARE(shownIds(state), QStringList{"keep"});
    QCOMPARE(box->length(), std::size_t(1));
    env.runPendingTasks();
    QCOMPARE(state.totalRevenue(), 10.0);
  }

  // An edit stores a new Sale object under the old key: the search must see
  // the new lines, not what was worked out for the old object.
  void editedSaleIsSearchedByItsNewLines() {
    AppTestEnvironment env;
    auto box = env.salesBox();
    const auto key = env.await(box->add(makeSimpleSale("pan", 1, "s")));
    SalesScreenState state;
    state.setSearchText("leche");
    QCOMPARE(shownIds(state), QStringList{});
    env.await(box->put(brimlo::BoxKey(key), makeSimpleSale("leche", 1, "s")));
    env.runPendingTasks();
    state.setSearchText("lech");
    QCOMPARE(shownIds(state), QStringList{"s"});
    QCOMPARE(state.totalRevenue(), 1.0);
  }

  void saleAtGivesTheRecordForTheEditRoute() {
    AppTestEnvironment env;
    auto sale = makeSimpleSale("pan", 1, "s");
    env.await(env.salesBox()->add(sale));
    SalesScreenState state;
    QCOMPARE(quilvo::recordFromVariant<Sale>(state.saleAt(0)), sale);
    QVERIFY(!state.saleAt(1).isValid());
  }

  // Swiping a card away deletes its sale at once and says so in red.
  void swipeDeletesTheSale() {
    AppTestEnvironment env;
    seedMarch(env, {{"pan", 10, "older", 1}, {"leche", 4, "newer", 2}});
    AppTestWindow window(env);
    QTRY_VERIFY(window.find("saleCard_0"));
    QQuickItem* card = item(window, "saleCard_0");
    // In place: the screen's and the card's entrances are over.
    QTRY_COMPARE(item(window, "salesBody")->opacity(), 1.0);
    QTRY_COMPARE(card->opacity(), 1.0);
    QCOMPARE(card->property("saleId").toString(), QStringLiteral("newer"));

    QWindow* w = &window.window();
    const QPoint from = card->mapToScene(QPointF(card->width() * 0.3, card->height() / 2)).toPoint();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 12; ++step) QTest::mouseMove(w, from + QPoint(int(card->width() * 0.06 * step), 0), 16);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, from + QPoint(int(card->width() * 0.72), 0), 16);

    QTRY_COMPARE(env.salesBox()->length(), std::size_t(1));
    QCOMPARE(env.salesBox()->getAt(0).recordAs<Sale>()->id(), std::string("older"));
    QCOMPARE(item(window, "messageBar")->property("text").toString(), QStringLiteral("Venta eliminada"));
    QCOMPARE(item(window, "messageBar")->property("kind").toString(), QStringLiteral("alert"));
    QTRY_COMPARE(item(window, "revenueCardAmount")->property("text").toString(), QStringLiteral("$10.00"));
    QTRY_COMPARE(item(window, "saleCard_0")->property("saleId").toString(), QStringLiteral("older"));
  }

  // Every re-filter, load and deletion changes rows in place: no reset, and
  // a view's handle on a card whose sale stays keeps pointing at that sale.
  void noModelResetOnReFilter() {
    AppTestEnvironment env;
    seedMarch(env, {{"pan", 1, "m1", 1, 9}, {"pan", 2, "m3", 3, 9}, {"leche", 3, "m2", 2, 9}});
    SalesScreenState state;
    auto* model = state.sales();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(model, &QAbstractItemModel::modelAboutToBeReset);
    QCOMPARE(shownIds(state), (QStringList{"m3", "m2", "m1"}));
    const QPersistentModelIndex m3(model->index(0));

    state.setSearchText("p");
    QCOMPARE(shownIds(state), (QStringList{"m1", "m3"}));
    QCOMPARE(m3.row(), 1);
    state.setSearchText("");
    state.setDateRange(QDate(2024, 3, 2), QDate(2024, 3, 3));
    QCOMPARE(shownIds(state), (QStringList{"m3", "m2"}));
    state.clearDateRange();
    state._loadSales();
    QCOMPARE(shownIds(state), (QStringList{"m3", "m2", "m1"}));
    state._deleteSale("m2");
    QCOMPARE(shownIds(state), (QStringList{"m3", "m1"}));
    QCOMPARE(m3.row(), 0);
    QCOMPARE(resets.count(), 0);
    env.runPendingTasks();
    QCOMPARE(state.totalRevenue(), 3.0);
  }

  // The new-sale and edit screens write, close, and the sales screen loads
  // before the box's change event is delivered: the list catches up as soon
  // as it is, new sale first, the edited one re-sorted by its new date.
  void loadRightAfterAWriteCatchesUp() {
    AppTestEnvironment env;
    auto box = env.salesBox();
    env.await(box->add(makeSimpleSale("pan", 1, "old", DateTime::local(2024, 3, 1, 9))));
    const auto edited = env.await(box->add(makeSimpleSale("té", 1, "edited", DateTime::local(2024, 3, 2, 9))));
    SalesScreenState state;
    QSignalSpy totals(&state, &SalesScreenState::totalsChanged);
    QCOMPARE(shownIds(state), (QStringList{"edited", "old"}));

    box->add(makeSimpleSale("leche", 5, "new", DateTime::local(2024, 3, 5, 9)));
    state._loadSales();
    QTRY_COMPARE(shownIds(state), (QStringList{"new", "edited", "old"}));
    QCOMPARE(state.totalRevenue(), 7.0);

    box->put(brimlo::BoxKey(edited), makeSimpleSale("té", 2, "edited", DateTime::local(2024, 2, 28, 9)));
    state._loadSales();
    QTRY_COMPARE(shownIds(state), (QStringList{"new", "old", "edited"}));
    QCOMPARE(state.totalRevenue(), 8.0);
    QVERIFY(totals.count() >= 2);
  }

  // A ledger indexed on a worker thread: the newest cards and the totals
  // first, then every card, added to the ones shown; a search typed and a
  // swipe made meanwhile take effect once the index is complete.
  void bigLedgerLoadsInTheBackground() {
    AppTestEnvironment env;
    auto box = env.salesBox();
    for (int day = 1; day <= 6; ++day)
      env.await(box->add(
          makeSimpleSale(day % 2 ? "pan" : "leche", day, "d" + std::to_string(day), DateTime::local(2024, 3, day, 9))));
    const SalesScreenState::LoadOptions options{.backgroundFrom = 1, .newestFirstShown = 2};
    {
      SalesScreenState state(brimlo::Brimlo(), options);
      QAbstractItemModelTester tester(state.sales(), QAbstractItemModelTester::FailureReportingMode::QtTest);
      QSignalSpy resets(state.sales(), &QAbstractItemModel::modelAboutToBeReset);
      QSignalSpy inserted(state.sales(), &QAbstractItemModel::rowsInserted);
      QVERIFY(state.loading());
      QVERIFY(!state.ready());
      QTRY_VERIFY(state.ready());
      QCOMPARE(state.totalRevenue(), 21.0);
      QTRY_VERIFY(!state.loading());
      QCOMPARE(shownIds(state), (QStringList{"d6", "d5", "d4", "d3", "d2", "d1"}));
      // The two newest first, then the others after them.
      QCOMPARE(inserted.count(), 2);
      QCOMPARE(inserted.at(0).at(1).toInt(), 0);
      QCOMPARE(inserted.at(0).at(2).toInt(), 1);
      QCOMPARE(inserted.at(1).at(1).toInt(), 2);
      QCOMPARE(resets.count(), 0);
    }
    {
      SalesScreenState state(brimlo::Brimlo(), options);
      QSignalSpy messages(&state, &SalesScreenState::messageRequested);
      state.setSearchText("pan");
      state._deleteSale("d3");
      QVERIFY(state.loading());
      QCOMPARE(box->length(), std::size_t(6));  // put off until the index is complete
      QTRY_VERIFY(!state.loading());
      QCOMPARE(box->length(), std::size_t(5));
      QCOMPARE(messages.count(), 1);
      QCOMPARE(shownIds(state), (QStringList{"d5", "d1"}));  // the load after the deletion sorts
      state.setSearchText("pa");
      QCOMPARE(shownIds(state), (QStringList{"d1", "d5"}));
      QTRY_COMPARE(state.totalRevenue(), 18.0);
    }
  }

  // Changes that land between the slices of a big ledger's walk, on sales
  // walked already and on sales not walked yet, end in the state of a load
  // of the changed box in one go.
  void changesBetweenSlices_data() {
    QTest::addColumn<QString>("changes");
    QTest::addColumn<int>("afterSlices");
    QTest::newRow("before the first slice") << "~0 -50 +35" << 0;
    QTest::newRow("add before the cursor") << "+5" << 1;
    QTest::newRow("add after the cursor") << "+35" << 1;
    QTest::newRow("add after every key") << "+100" << 1;
    QTest::newRow("edit a walked sale") << "~0" << 1;
    QTest::newRow("edit the cursor's sale") << "~10" << 1;
    QTest::newRow("edit a sale not walked") << "~50" << 1;
    QTest::newRow("delete a walked sale") << "-0" << 1;
    QTest::newRow("delete the cursor's sale") << "-10" << 1;
    QTest::newRow("delete a sale not walked") << "-60" << 1;
    QTest::newRow("delete the last sales") << "-80 -90" << 4;
    QTest::newRow("edit, then delete a walked sale") << "~20 -20" << 3;
    QTest::newRow("delete, then add back a sale not walked") << "-70 +70" << 2;
    QTest::newRow("all of them halfway") << "+15 +45 ~20 ~70 -30 -80" << 2;
  }
  void changesBetweenSlices() {
    QFETCH(QString, changes);
    QFETCH(int, afterSlices);
    AppTestEnvironment env;
    fillWalkedLedger(env);
    SalesScreenState state(brimlo::Brimlo(), kSlicedLoad);
    bool walking = false;
    afterTurns(afterSlices, [&] {
      walking = state.loading() && !state.ready();
      changeLedger(*env.salesBox(), changes);
    });
    QTRY_VERIFY(!state.loading());
    QVERIFY(walking);

    SalesScreenState reference;  // read in one go
    QVERIFY(!reference.loading());
    QCOMPARE(shownIds(state), shownIds(reference));
    QCOMPARE(state.totalRevenue(), reference.totalRevenue());
    QCOMPARE(state.totalProfit(), reference.totalProfit());
    state.setDateRange(QDate(2024, 1, 1), QDate(2024, 12, 31));  // key order
    reference.setDateRange(QDate(2024, 1, 1), QDate(2024, 12, 31));
    QCOMPARE(shownIds(state), shownIds(reference));
  }

  // Each turn of the event loop reads one slice: 5 sales in slices of 2 take
  // three turns.
  void walkReadsOneSlicePerTurn() {
    AppTestEnvironment env;
    for (int i = 0; i < 5; ++i) env.await(env.salesBox()->add(makeSimpleSale("pan", 1, "s" + std::to_string(i))));
    std::optional<quilvo::SaleIndex::Sales> read;
    quilvo::SaleWalk walk(
        env.salesBox(), 2, [&](quilvo::SaleIndex::Sales sales) { read = std::move(sales); },
        [] { QFAIL("the box is open"); });
    std::vector<bool> doneAfter;
    for (int turn = 1; turn <= 3; ++turn) afterTurns(turn, [&] { doneAfter.push_back(read.has_value()); });
    QTRY_COMPARE(doneAfter.size(), std::size_t(3));
    QCOMPARE(doneAfter, (std::vector<bool>{false, false, true}));
    QStringList ids;
    for (const auto& stored : *read) ids << QString::fromStdString(std::string(stored.sale->id()));
    QCOMPARE(ids, (QStringList{"s0", "s1", "s2", "s3", "s4"}));
  }

  // A restore closes the boxes under a screen whose walk is under way: the
  // walk stops without touching the closed box, and the screen stays empty.
  void boxClosedMidWalkStopsTheLoad() {
    AppTestEnvironment env;
    fillWalkedLedger(env);
    SalesScreenState state(brimlo::Brimlo(), kSlicedLoad);
    QSignalSpy loadingChanges(&state, &SalesScreenState::loadingChanged);
    afterTurns(2, [&] { env.salesBox()->close(); });
    QTRY_VERIFY(!state.loading());
    QCOMPARE(loadingChanges.count(), 1);
    QVERIFY(!state.ready());
    state.setSearchText("pan");
    state._deleteSale("s90");
    state._loadSales();
    QCOMPARE(state.sales()->rowCount(), 0);
  }

  // The screen goes (its window closed, a restore rebuilt the screens) while
  // its walk is under way: the slices still queued do nothing.
  void stateDestroyedMidWalk() {
    AppTestEnvironment env;
    fillWalkedLedger(env);
    auto state = std::make_unique<SalesScreenState>(brimlo::Brimlo(), kSlicedLoad);
    bool later = false;
    afterTurns(2, [&] { state.reset(); });
    afterTurns(kWalkedSales, [&] { later = true; });
    QTRY_VERIFY(later);
    QVERIFY(!state);
    SalesScreenState again(brimlo::Brimlo(), kSlicedLoad);
    QTRY_VERIFY(!again.loading());
    QCOMPARE(again.sales()->rowCount(), kWalkedSales);
  }

  // Only the first showing of the list plays the cards' entrance. A filter
  // keeps the cards of the sales that stay, and the cards it brings in
  // appear at once.
  void reFilterKeepsCardsAndPlaysNoEntrance() {
    AppTestEnvironment env;
    seedMarch(env, {{"pan", 1, "a", 1}, {"leche", 2, "b", 2}, {"pan", 3, "c", 3}});
    AppTestWindow window(env);
    const auto cards = [&] {
      std::map<QString, QQuickItem*> bySale;
      for (int row = 0; row < 3; ++row)
        if (QQuickItem* card = window.find("saleCard_" + QString::number(row)))
          bySale[card->property("saleId").toString()] = card;
      return bySale;
    };
    QTRY_COMPARE(cards().size(), std::size_t(3));
    QTRY_COMPARE(cards().at("a")->opacity(), 1.0);
    const QPointer<QQuickItem> cardOfA = cards().at("a");
    QQuickItem* field = item(window, "searchField");

    field->setProperty("text", QStringLiteral("pan"));
    QTRY_COMPARE(cards().size(), std::size_t(2));
    QCOMPARE(cards().at("a"), cardOfA.data());
    field->setProperty("text", QString());
    QTRY_COMPARE(cards().size(), std::size_t(3));
    QCOMPARE(cards().at("a"), cardOfA.data());
    QQuickItem* cardOfB = cards().at("b");
    QCOMPARE(cardOfB->opacity(), 1.0);
  }

  // A screen reader reads the cards in the order the list shows them, after
  // a load (newest first), a re-filter (box order), a new sale and a
  // deletion alike.
  void screenReaderReadsTheCardsInListOrder() {
    AppTestEnvironment env;
    for (const auto& [id, day] : {std::pair{"uno", 1}, {"tres", 3}, {"dos", 2}})
      env.await(env.salesBox()->add(makeSimpleSale(id, 1, id, DateTime::local(2024, 3, day, 9))));
    AppTestWindow window(env);
    const auto read = [&] {
      QStringList days;  // "Venta del 3/3: ..." reads 3/3
      for (const QString& name : quilvo::testing::shownAccessibleNames(&window.window(), QAccessible::ListItem))
        days << name.section(':', 0, 0).section(' ', -1);
      return days;
    };
    QTRY_COMPARE(read(), (QStringList{"3/3", "2/3", "1/3"}));
    item(window, "searchField")->setProperty("text", QStringLiteral("s"));
    QTRY_COMPARE(read(), (QStringList{"3/3", "2/3"}));
    item(window, "searchField")->setProperty("text", QString());
    QTRY_COMPARE(read(), (QStringList{"1/3", "3/3", "2/3"}));

    auto* state = window.currentScreen()->property("state").value<SalesScreenState*>();
    env.await(env.salesBox()->add(makeSimpleSale("cuatro", 1, "cuatro", DateTime::local(2024, 3, 4, 9))));
    state->_loadSales();
    QTRY_COMPARE(read(), (QStringList{"4/3", "3/3", "2/3", "1/3"}));
    state->_deleteSale(QStringLiteral("tres"));
    QTRY_COMPARE(read(), (QStringList{"4/3", "2/3", "1/3"}));
  }

  void dateRangeSelection() {
    quilvo::DateRangeSelection selection;
    selection.setFirstDay(QDate(2023, 1, 1));
    selection.setLastDay(QDate(2024, 3, 20));
    QCOMPARE(selection.monthCount(), 15);
    QCOMPARE(selection.monthTitle(14), QStringLiteral("marzo de 2024"));
    QCOMPARE(selection.selectionText(), QStringLiteral("Fecha de inicio – Fecha de finalización"));
    QVERIFY(!selection.canSave());

    selection.pick(QDate(2022, 12, 31));  // before the first selectable day
    selection.pick(QDate(2024, 3, 21));   // after the last
    QVERIFY(!selection.start().isValid());

    selection.pick(QDate(2024, 3, 10));
    QVERIFY(selection.canSave());
    QCOMPARE(selection.confirmedEnd(), QDate(2024, 3, 10));  // a start alone is a one-day range
    selection.pick(QDate(2024, 3, 5));                       // before the start: starts over
    QCOMPARE(selection.start(), QDate(2024, 3, 5));
    QVERIFY(!selection.end().isValid());
    selection.pick(QDate(2024, 3, 12));
    QCOMPARE(selection.end(), QDate(2024, 3, 12));
    QVERIFY(selection.isInRange(QDate(2024, 3, 8)));
    QVERIFY(!selection.isInRange(QDate(2024, 3, 13)));
    QCOMPARE(selection.selectionText(), QStringLiteral("5 mar – 12 mar"));
    selection.pick(QDate(2024, 3, 15));  // both set: starts over
    QCOMPARE(selection.start(), QDate(2024, 3, 15));
    QVERIFY(!selection.end().isValid());
  }
};

QTEST_MAIN(SalesScreenTest)
#include "sales_screen_test.moc"
