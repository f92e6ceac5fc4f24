// quilvo_seed_documents DIR: fills DIR with a small shop (two products, three
// sales) for the tests that start the real program on a documents directory.

#include <QCoreApplication>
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
  if (argc != 2) {
    std::cerr << "usage: quilvo_seed_documents DIR\n";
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
    quilvo::waitFor(root.close());
  } catch (const std::exception& e) {
    std::cerr << "seeding failed: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
