// The sales screen's index and list model: the search texts, the index kept
// up to date change by change against one built afresh, and rows changed in
// place.

#include "screens/ledger/sale_index.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <numeric>
#include <random>

#include "screens/sales_list_model.h"
#include "support/app_test_env.h"
#include "support/screen_fixtures.h"

using brimlo::DateTime;
using quilvo::SaleIndex;
using quilvo::SalesListModel;
using quilvo::SearchTexts;
using quilvo::testing::AppTestEnvironment;
using quilvo::testing::makeSale;
using Slot = SaleIndex::Slot;

namespace {

SaleIndex indexed(SaleIndex::Sales sales) {
  SaleIndex index(std::move(sales));
  index.adopt(SaleIndex::derive(*index.base()));
  return index;
}

std::vector<std::string> idsOf(const SaleIndex& index, const std::vector<Slot>& shown) {
  std::vector<std::string> ids;
  for (Slot slot : shown) ids.emplace_back(index.sale(slot).id());
  return ids;
}

using MicrosRange = std::optional<std::pair<std::int64_t, std::int64_t>>;

// The filter written the plain way, on Qt's lowercasing: the ids of the
// sales of `box`, in key order, that `search` and `range` keep.
std::vector<std::string> plainFilter(const brimlo::BoxBaseImpl& box, const QString& search, MicrosRange range) {
  const QString needle = search.toLower();
  const auto holds = [&](std::string_view text) { return QString::fromUtf8(text).toLower().contains(needle); };
  std::vector<std::string> ids;
  box.forEach([&](const brimlo::BoxKey&, const brimlo::Value& value) {
    const auto sale = value.recordAs<Sale>();
    const std::int64_t date = sale->date().microsecondsSinceEpoch();
    if (range && (date < range->first || date >= range->second)) return;
    bool found = holds(sale->comment());
    for (const SaleItem& item : sale->items()) found = found || holds(item.productName());
    if (found) ids.emplace_back(sale->id());
  });
  return ids;
}

}  // namespace

class SaleIndexTest : public QObject {
  Q_OBJECT

 private slots:
  void searchTexts_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QList<int>>("hits");
    // Texts: "Café con leche", "", "PAN", "cafetería", "pan".
    QTest::newRow("in two texts") << "caf" << QList<int>{1, 0, 0, 1, 0};
    QTest::newRow("accented") << "é c" << QList<int>{1, 0, 0, 0, 0};
    QTest::newRow("same lowercase, two texts") << "pan" << QList<int>{0, 0, 1, 0, 1};
    QTest::newRow("never across two texts") << "lechepan" << QList<int>{0, 0, 0, 0, 0};
    QTest::newRow("a later hit in the same text") << "e" << QList<int>{1, 0, 0, 1, 0};
    QTest::newRow("empty finds all") << "" << QList<int>{1, 1, 1, 1, 1};
  }
  void searchTexts() {
    QFETCH(QString, search);
    QFETCH(QList<int>, hits);
    SearchTexts texts;
    for (const char* text : {"Café con leche", "", "PAN", "cafetería", "pan"}) texts.add(text);
    QCOMPARE(texts.add("PAN"), SearchTexts::Id(2));  // the same text, the same id
    QCOMPARE(texts.size(), std::size_t(5));
    const auto found = texts.matching(search.toStdString());
    QCOMPARE(QList<int>(found.begin(), found.end()), hits);
  }

  // Sales that carry the same texts in another order or twice share a set.
  void searchTextSets() {
    SearchTexts texts;
    for (const char* text : {"Café con leche", "", "PAN", "cafetería", "pan"}) texts.add(text);
    QCOMPARE(texts.addSet({3, 0}), SearchTexts::SetId(0));
    QCOMPARE(texts.addSet({0, 3, 0}), SearchTexts::SetId(0));
    QCOMPARE(texts.addSet({2}), SearchTexts::SetId(1));
    QCOMPARE(texts.addSet({1}), SearchTexts::SetId(2));
    QCOMPARE(texts.addSet({4, 2}), SearchTexts::SetId(3));
    QCOMPARE(texts.setCount(), std::size_t(4));
    const auto hits = [&](const char* search) {
      const auto found = texts.matchingSets(search);
      return std::vector<int>(found.begin(), found.end());
    };
    QCOMPARE(hits("caf"), (std::vector<int>{1, 0, 0, 0}));
    QCOMPARE(hits("pan"), (std::vector<int>{0, 1, 0, 1}));
    QCOMPARE(hits("ía"), (std::vector<int>{1, 0, 0, 0}));
    QCOMPARE(hits("lechecaf"), (std::vector<int>{0, 0, 0, 0}));
    QCOMPARE(hits(""), (std::vector<int>{1, 1, 1, 1}));
  }

  // A big ledger carries a set of its own on most sales: every subset of
  // twelve texts, added in shuffled order and with a repeat, gets the next
  // id once and the same id ever after, across the set table's growth.
  void manySetsKeepTheirIds() {
    SearchTexts texts;
    for (int i = 0; i < 12; ++i) texts.add("producto " + std::to_string(i));
    std::mt19937 random(3);
    const auto setOf = [&](unsigned mask) {
      std::vector<SearchTexts::Id> ids;
      for (SearchTexts::Id id = 0; id < 12; ++id)
        if (mask & (1u << id)) ids.push_back(id);
      if (!ids.empty()) ids.push_back(ids.front());
      std::shuffle(ids.begin(), ids.end(), random);
      return ids;
    };
    std::vector<unsigned> masks(1u << 12);
    std::iota(masks.begin(), masks.end(), 0u);
    std::shuffle(masks.begin(), masks.end(), random);
    for (std::size_t i = 0; i < masks.size(); ++i) QCOMPARE(texts.addSet(setOf(masks[i])), SearchTexts::SetId(i));
    for (std::size_t i = 0; i < masks.size(); ++i) QCOMPARE(texts.addSet(setOf(masks[i])), SearchTexts::SetId(i));
    QCOMPARE(texts.setCount(), masks.size());
    const auto hits = texts.matchingSets("producto 7");
    for (std::size_t i = 0; i < masks.size(); ++i) QCOMPARE(hits[i] != 0, (masks[i] & (1u << 7)) != 0);
  }

  // Random adds, edits (to the same or another date), deletions and text
  // keys, a few between two refreshes: the index kept up to date must list,
  // sort, filter and total exactly like one built from the box afresh.
  void refreshMatchesAFreshBuild() {
    AppTestEnvironment env;
    auto box = env.salesBox();
    std::mt19937 random(11);
    int made = 0;
    const auto sale = [&] {
      // Four days at two times each: equal dates are frequent.
      const auto date = DateTime::local(2024, 3, 1 + int(random() % 4), 9 + 3 * int(random() % 2));
      const char* names[] = {"Café", "pan", "Leche", "té", "CAFÉ SOLO", "Tarta"};
      std::vector<SaleItem> items;
      for (int lines = 1 + int(random() % 3); lines > 0; --lines)
        items.emplace_back(names[random() % 6], 0.1 * double(1 + random() % 30), 0.05, 1 + random() % 3);
      return makeSale(std::move(items), date, "s" + std::to_string(made++), random() % 3 == 0 ? "para llevar" : "");
    };
    // Past a few of the totals' checkpoints, so that changes land before,
    // on and after them.
    for (std::size_t i = 0; i < 2 * SaleIndex::kTotalsStride + 30; ++i) env.await(box->add(sale()));
    SaleIndex index = indexed(SaleIndex::salesOf(*box));

    const auto range = std::make_pair(DateTime::local(2024, 3, 2).microsecondsSinceEpoch(),
                                      DateTime::local(2024, 3, 4).microsecondsSinceEpoch());
    for (int round = 0; round < 60; ++round) {
      std::vector<brimlo::BoxKey> changed;
      for (int op = 1 + int(random() % 4); op > 0; --op) {
        const auto key = box->length() > 0 ? box->keys()[random() % box->length()] : brimlo::BoxKey(0);
        switch (random() % 5) {
          case 0:
          case 1:
            changed.emplace_back(env.await(box->add(sale())));
            break;
          case 2:
            env.await(box->put(key, sale()));
            changed.push_back(key);
            break;
          case 3:
            env.await(box->deleteKey(key));
            changed.push_back(key);
            break;
          default:
            changed.emplace_back("t" + std::to_string(random() % 5));
            env.await(box->put(changed.back(), sale()));
        }
      }
      changed.push_back(changed.front());  // a key reported twice
      index.refresh(*box, changed);
      QVERIFY(!index.refresh(*box, changed));  // nothing new the second time

      const SaleIndex fresh = indexed(SaleIndex::salesOf(*box));
      QCOMPARE(index.size(), fresh.size());
      QCOMPARE(idsOf(index, index.inKeyOrder()), idsOf(fresh, fresh.inKeyOrder()));
      QCOMPARE(idsOf(index, index.newestFirst()), idsOf(fresh, fresh.newestFirst()));
      // Bit for bit: both sum in key order, and so does a plain recount.
      QCOMPARE(index.totals().revenue, fresh.totals().revenue);
      QCOMPARE(index.totals().profit, fresh.totals().profit);
      quilvo::SaleTotals recount;
      for (const brimlo::Value& value : box->values()) {
        recount.revenue += value.recordAs<Sale>()->totalRevenue();
        recount.profit += value.recordAs<Sale>()->totalProfit();
      }
      QCOMPARE(index.totals().revenue, recount.revenue);
      QCOMPARE(index.totals().profit, recount.profit);
      for (const quilvo::SaleQuery& query :
           {quilvo::SaleQuery{"e", std::nullopt}, quilvo::SaleQuery{"", range}, quilvo::SaleQuery{"llev", range}}) {
        QCOMPARE(idsOf(index, index.select(index.newestFirst(), query)),
                 idsOf(fresh, fresh.select(fresh.newestFirst(), query)));
      }
      // A re-filter, in key order, against the filter written the plain way;
      // the rows it is written into held other slots before.
      for (const auto& [search, microsRange] : std::vector<std::pair<QString, MicrosRange>>{
               {"CAF", {}},
               {"É", {}},
               {"é s", {}},
               {"a ll", {}},
               {"", range},
               {"e", range},
               {"", std::make_pair(range.second, range.first)},  // last day before the first
               {"x", {}},
           }) {
        const quilvo::SaleQuery query{quilvo::lowercased(search.toStdString()), microsRange};
        QCOMPARE(idsOf(index, index.select(index.inKeyOrder(), query, std::vector<Slot>(50, 7))),
                 plainFilter(*box, search, microsRange));
      }
      if (box->length() > 0) {
        const auto some = box->getAt(random() % box->length()).recordAs<Sale>();
        QCOMPARE(index.findById(some->id()).has_value(), true);
        QCOMPARE(&index.sale(*index.findById(some->id())), some.get());
      }
    }
    QVERIFY(!index.findById("s-none").has_value());
  }

  // New rows of every kind: the model is never reset, ends with exactly the
  // new rows, keeps the rows of sales that stay in its first kExactRows rows
  // (a view's cards survive), and no kept index ever points at another sale.
  void rowsChangeInPlace() {
    constexpr std::size_t kSlots = 3 * SalesListModel::kExactRows;
    SaleIndex::Sales sales;
    for (std::size_t i = 0; i < kSlots; ++i)
      sales.push_back({brimlo::BoxKey(std::int64_t(i)),
                       makeSale({SaleItem("x", 1, 0, 1)}, DateTime::local(2024, 3, 1), std::to_string(i))});
    const SaleIndex index(std::move(sales));
    SalesListModel model(index);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);

    std::mt19937 random(3);
    std::vector<Slot> all(kSlots);
    std::iota(all.begin(), all.end(), Slot(0));
    const auto subset = [&](double keep) {
      std::vector<Slot> kept;
      for (Slot slot : all)
        if (double(random() % 1000) < keep * 1000) kept.push_back(slot);
      return kept;
    };
    std::vector<Slot> rows;
    for (int round = 0; round < 80; ++round) {
      std::vector<Slot> next;
      switch (round % 8) {
        case 0:  // a narrower search
          std::copy_if(rows.begin(), rows.end(), std::back_inserter(next), [&](Slot) { return random() % 4 != 0; });
          break;
        case 1:  // another filter in the same order
          next = subset(0.6);
          break;
        case 2:  // the order turned over
          next.assign(rows.rbegin(), rows.rend());
          break;
        case 3:  // one sale deleted
          next = rows;
          if (!next.empty()) next.erase(next.begin() + std::ptrdiff_t(random() % next.size()));
          break;
        case 4:  // shuffled
          next = subset(0.8);
          std::shuffle(next.begin(), next.end(), random);
          break;
        case 5:  // nothing
          break;
        case 6:  // a small list
          next = subset(0.01);
          break;
        default:  // everything, some moved
          next = all;
          for (int i = 0; i < 5; ++i) std::swap(next[random() % kSlots], next[random() % kSlots]);
      }
      std::vector<std::pair<QPersistentModelIndex, Slot>> kept;
      for (std::size_t row = 0; row < rows.size(); ++row) kept.emplace_back(model.index(int(row)), rows[row]);
      const auto signalsBefore = inserted.count() + removed.count() + moved.count();

      QVERIFY(model.setRows(next).empty());

      QCOMPARE(model.rows(), next);
      QVERIFY(inserted.count() + removed.count() + moved.count() - signalsBefore <=
              int(2 * SalesListModel::kExactRows + 2));
      const std::size_t oldHead = std::min(rows.size(), SalesListModel::kExactRows);
      const std::size_t newHead = std::min(next.size(), SalesListModel::kExactRows);
      for (std::size_t i = 0; i < kept.size(); ++i) {
        const auto& [index, slot] = kept[i];
        const bool staysInHead = i < oldHead && std::find(next.begin(), next.begin() + std::ptrdiff_t(newHead), slot) !=
                                                    next.begin() + std::ptrdiff_t(newHead);
        if (staysInHead) QVERIFY(index.isValid());
        if (index.isValid()) QCOMPARE(next[std::size_t(index.row())], slot);
      }
      rows = std::move(next);
    }
    QCOMPARE(resets.count(), 0);
  }
};

QTEST_MAIN(SaleIndexTest)
#include "sale_index_test.moc"
