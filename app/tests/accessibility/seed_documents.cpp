// quilvo_seed_documents DIR [--recent-sales]: fills DIR with a small shop
// (two products, two sales in March 2024) for the tests that start the real
// program on a documents directory. With --recent-sales the shop also sold in
// the last month, for the reports: yesterday at 18:30 (3 Café con leche, 2 Pan
// de leña), three days ago at 9:00 (1 Pan de leña) and 31 days ago at noon
// (5 Pan de leña), which "30 días" compares with.

#include <QCoreApplication>
#include <QDate>
#include <cstring>
#include <iostream>

#include "brimlo/brimlo_impl.h"
#include "models/producto.h"
#include "models/sale.h"
#include "platform/fake_platform.h"
#include "platform/qt_event_loop.h"
#include "start_up.h"
#include "support/screen_fixtures.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const bool recentSales = argc == 3 && std::strcmp(argv[2], "--recent-sales") == 0;
  if (argc != 2 && !recentSales) {
    std::cerr << "usage: quilvo_seed_documents DIR [--recent-sales]\n";
    return 2;
  }
  using quilvo::testing::makeProduct;
  using quilvo::testing::makeSale;
  quilvo::QtEventLoop loop;
  brimlo::ScopedCurrentLoop scope(loop);
  quilvo::FakePlatform fakes(argv[1]);
  try {
    brimlo::BrimloImpl& root = brimlo::Brimlo();
    quilvo::waitFor(quilvo::openDatabase(root, fakes.platform));
    auto products = root.box<Product>(quilvo::kProductsBox);
    quilvo::waitFor(products->add(makeProduct("Pan de leña", 1.5, 0.6)));
    quilvo::waitFor(products->add(makeProduct("Café con leche", 1.8, 0.4)));
    auto sales = root.box<Sale>(quilvo::kSalesBox);
    quilvo::waitFor(sales->add(makeSale({SaleItem("Pan de leña", 1.5, 0.6, 2)}, brimlo::DateTime::local(2024, 3, 1, 9),
                                        "seed-1", "para llevar")));
    quilvo::waitFor(sales->add(makeSale({SaleItem("Café con leche", 1.8, 0.4, 1), SaleItem("Pan de leña", 1.5, 0.6, 1),
                                         SaleItem("Pan de leña", 1.5, 0.6, 3)},
                                        brimlo::DateTime::local(2024, 3, 2, 10), "seed-2")));
    if (recentSales) {
      const auto daysAgo = [](int days, int hour, int minute) {
        const QDate day = QDate::currentDate().addDays(-days);
        return brimlo::DateTime::local(day.year(), day.month(), day.day(), hour, minute);
      };
      quilvo::waitFor(
          sales->add(makeSale({SaleItem("Café con leche", 1.8, 0.4, 3), SaleItem("Pan de leña", 1.5, 0.6, 2)},
                              daysAgo(1, 18, 30), "recent-1")));
      quilvo::waitFor(sales->add(makeSale({SaleItem("Pan de leña", 1.5, 0.6, 1)}, daysAgo(3, 9, 0), "recent-2")));
      quilvo::waitFor(sales->add(makeSale({SaleItem("Pan de leña", 1.5, 0.6, 5)}, daysAgo(31, 12, 0), "recent-3")));
    }
    quilvo::waitFor(root.close());
  } catch (const std::exception& e) {
    std::cerr << "seeding failed: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
