// The texts a sale card shows and reads out, as the sales list's model gives
// them: the item lines split into name and quantity, and the one sentence a
// screen reader reads for the card.

#include <QtTest>

#include "screens/sales_list_model.h"
#include "screens/sales_screen.h"
#include "support/app_test_env.h"
#include "support/screen_fixtures.h"

using brimlo::DateTime;
using quilvo::SalesListModel;
using quilvo::SalesScreenState;
using quilvo::testing::AppTestEnvironment;
using quilvo::testing::makeSale;

class SaleCardTextsTest : public QObject {
  Q_OBJECT

 private slots:
  void cardTexts_data() {
    QTest::addColumn<int>("itemCount");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("quantities");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("one line") << 1 << "café" << QStringList{"café"} << QStringList{" x1"}
                              << "Venta del 5/3: café x1; total $1.00.";
    QTest::newRow("two lines") << 2 << "café" << QStringList{"café", "item2"} << QStringList{" x1", " x2"}
                               << "Venta del 5/3: café x1, item2 x2; total $3.00.";
    QTest::newRow("five lines") << 5 << "café" << QStringList{"café", "item2"} << QStringList{" x1", " x2"}
                                << "Venta del 5/3: café x1, item2 x2 y 3 más; total $15.00.";
    // The name keeps what looks like a quantity inside it.
    QTest::newRow("a name with x") << 1 << "pan x grande" << QStringList{"pan x grande"} << QStringList{" x1"}
                                   << "Venta del 5/3: pan x grande x1; total $1.00.";
  }
  void cardTexts() {
    QFETCH(int, itemCount);
    QFETCH(QString, firstName);
    QFETCH(QStringList, names);
    QFETCH(QStringList, quantities);
    QFETCH(QString, spoken);
    AppTestEnvironment env;
    std::vector<SaleItem> items{SaleItem(firstName.toStdString(), 1, 0, 1)};
    for (int i = 2; i <= itemCount; ++i) items.emplace_back("item" + std::to_string(i), 1, 0, i);
    env.await(env.salesBox()->add(makeSale(std::move(items), DateTime::local(2024, 3, 5, 8), "sale")));
    SalesScreenState state;
    const QModelIndex card = state.sales()->index(0);
    QCOMPARE(card.data(SalesListModel::ItemNamesRole).toStringList(), names);
    QCOMPARE(card.data(SalesListModel::ItemQuantitiesRole).toStringList(), quantities);
    QCOMPARE(card.data(SalesListModel::SpokenTextRole).toString(), spoken);
  }
};

QTEST_MAIN(SaleCardTextsTest)
#include "sale_card_texts_test.moc"
