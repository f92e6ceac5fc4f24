// The records through a real box file: written by one store root, read back
// by another, as at the next start of the program.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "brimlo/brimlo_impl.h"
#include "brimlo/util/async.h"
#include "brimlo/util/errors.h"
#include "codec_test_support.h"
#include "models/producto.h"
#include "models/register_adapters.h"
#include "models/sale.h"
#include "models/settings.h"
#include "record_frames.h"

namespace {

namespace fs = std::filesystem;
using brimlo::Bytes;
using brimlo::DateTime;
using models_test::Enc;
using namespace models_test::frames;

// Gives each test a store directory of its own and one event loop that carries the engine's
// asynchronous work. A test starts a root with startStore(), finishes each operation through
// loop_.await, and closes the root before it looks at the files or starts the next root.
class StoredRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name and process id keep apart runs that happen at the same time in separate
    // processes on one machine.
    dir_ = fs::temp_directory_path() /
           ("quilvo_models_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid()));
    // Process ids come round again, so a run that was killed may have left a directory of this
    // name, and its box files would upset the entry counts and byte comparisons. remove_all does
    // nothing when the path is missing.
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  /// A fresh store root on the test directory, as after a restart.
  std::unique_ptr<brimlo::BrimloImpl> startStore() {
    // The adapters go in before init() and before a box is opened, because opening a box decodes
    // its frames and needs a codec for each record type found there.
    auto root = std::make_unique<brimlo::BrimloImpl>();
    registerRecordAdapters(*root);
    root->init(dir_.string());
    return root;
  }

  Bytes readBoxFile(const std::string& box) const {
    // Binary mode stops Windows from translating line ends inside the frames. A missing file reads
    // as empty Bytes, so it shows up as a failed comparison and not as an exception.
    std::ifstream in(dir_ / (box + ".brimlo"), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void writeBoxFile(const std::string& box, const Bytes& bytes) const {
    // Tests that plant files do so before a root exists, and an ofstream does not create
    // directories itself. The stream is closed on return, so a box opened next sees all the bytes.
    fs::create_directories(dir_);
    std::ofstream out(dir_ / (box + ".brimlo"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // As a fixture member, the loop outlives the roots and boxes that are local to a test body.
  brimlo::ManualEventLoop loop_;
  fs::path dir_;
};

// Compares whole files, so a changed byte in the encoding fails here, and so does anything written
// before or after the one frame.
TEST_F(StoredRecords, EachBoxFileHoldsItsRecordAsOneExactFrame) {
  auto root = startStore();
  auto settings = loop_.await(root->openBox<AppSettings>("settings"));
  auto products = loop_.await(root->openBox<Product>("products"));
  auto sales = loop_.await(root->openBox<Sale>("sales"));
  loop_.await(settings->put(brimlo::BoxKey("userSettings"), std::make_shared<AppSettings>(std::nullopt, "Quilvo")));
  loop_.await(products->add(std::make_shared<Product>("Pan", 1.5, std::nullopt)));
  loop_.await(sales->add(Sale::create(std::vector<SaleItem>{SaleItem("Pan", 1.5, 0.5, 3)},
                                      DateTime::fromMillisecondsSinceEpoch(1709294709123, false), "id-1", "Mesa 4")));
  // The files are read only after close() has finished, so the comparison does not depend on when
  // the engine writes its data out.
  loop_.await(root->close());

  EXPECT_EQ(readBoxFile("settings"), Bytes(Enc().hex(kSettingsFrame)));
  EXPECT_EQ(readBoxFile("products"), Bytes(Enc().hex(kProductFrame)));
  EXPECT_EQ(readBoxFile("sales"), Bytes(Enc().hex(kSaleFrame)));
}

// Uses the same frame constants as the writing test. If writer and reader changed together, a
// plain round trip would still pass, but these two tests would fail.
TEST_F(StoredRecords, BoxFilesWrittenElsewhereReadBackAsTheirRecords) {
  writeBoxFile("settings", Enc().hex(kSettingsFrame));
  writeBoxFile("products", Enc().hex(kProductFrame));
  writeBoxFile("sales", Enc().hex(kSaleFrame));
  auto root = startStore();

  auto settings =
      loop_.await(root->openBox<AppSettings>("settings"))->getAs<AppSettings>(brimlo::BoxKey("userSettings"));
  ASSERT_NE(settings, nullptr);
  EXPECT_FALSE(settings->backgroundImagePath().has_value());
  EXPECT_EQ(settings->businessName(), "Quilvo");

  auto product = loop_.await(root->openBox<Product>("products"))->getAs<Product>(brimlo::BoxKey(0));
  ASSERT_NE(product, nullptr);
  EXPECT_EQ(product->name(), "Pan");
  EXPECT_EQ(product->price(), 1.5);
  EXPECT_FALSE(product->cost().has_value());

  auto sale = loop_.await(root->openBox<Sale>("sales"))->getAs<Sale>(brimlo::BoxKey(0));
  ASSERT_NE(sale, nullptr);
  ASSERT_EQ(sale->items().size(), 1u);
  EXPECT_EQ(sale->items()[0].productName(), "Pan");
  EXPECT_EQ(sale->items()[0].price(), 1.5);
  EXPECT_EQ(sale->items()[0].cost(), 0.5);
  EXPECT_EQ(sale->items()[0].quantity(), 3);
  EXPECT_EQ(sale->date(), DateTime::fromMillisecondsSinceEpoch(1709294709123, false));
  EXPECT_EQ(sale->id(), "id-1");
  EXPECT_EQ(sale->comment(), "Mesa 4");
  // Both totals follow from the single line: 1.5 * 3 = 4.5 and (1.5 - 0.5) * 3 = 3.0. These
  // numbers are exact in binary, so comparing doubles with == holds.
  EXPECT_EQ(sale->totalRevenue(), 4.5);
  EXPECT_EQ(sale->totalProfit(), 3.0);
  loop_.await(root->close());
}

// A frame whose checksum holds but whose record has a field of the wrong kind
// is damage the checksum did not catch: the box does not open, and the file
// is not cut there.
TEST_F(StoredRecords, ARecordWithAFieldOfTheWrongKindFailsTheOpeningAndStaysInTheFile) {
  // The good frame comes first, so an engine that cut the file at the second frame would leave
  // just the first one, and the last comparison would show it.
  const Bytes file = Enc().hex(kProductFrame).hex(kProductWithIntegerPriceFrame);
  writeBoxFile("products", file);
  auto root = startStore();
  EXPECT_THROW(loop_.await(root->openBox<Product>("products")), brimlo::TypeFailure);
  loop_.runUntilIdle();  // the failed box closes its files (Windows cannot delete an open file)
  EXPECT_FALSE(root->isBoxOpen("products"));
  EXPECT_EQ(readBoxFile("products"), file);
}

TEST_F(StoredRecords, ASaleSurvivesARestartWithItsLinesIdCommentAndDate) {
  // The 987 microseconds past the millisecond are there on purpose: a date is stored in whole
  // milliseconds, so 1709294709123987 comes back as 1709294709123000.
  const DateTime date = DateTime::fromMicrosecondsSinceEpoch(1709294709123987, false);
  // The lines cover a zero cost, a name with a non-ASCII letter, and prices such as 1.1 that
  // binary cannot hold exactly yet must return bit for bit.
  const std::vector<SaleItem> items = {SaleItem("Pan", 1.5, 0.0, 2), SaleItem("Café", 3.25, 1.1, 1),
                                       SaleItem("Agua", 0.9, 0.3, 6)};
  // Declared outside the block because it is used after the first root is gone, to show that a key
  // handed out by add() still finds its sale.
  std::int64_t key;
  {
    // The block destroys the first root and its box before the second starts, so what is read
    // later can only come from the file.
    auto root = startStore();
    auto sales = loop_.await(root->openBox<Sale>("sales"));
    loop_.await(sales->add(Sale::create(items, date, "9b2f6c1e-0d7a-4e3b-8c55-1f2e3d4c5b6a", "Mesa 4")));
    key = loop_.await(sales->add(Sale::create(items, date, "second", "")));
    loop_.await(root->close());
  }
  auto root = startStore();
  auto sales = loop_.await(root->openBox<Sale>("sales"));
  ASSERT_EQ(sales->length(), 2u);
  auto sale = sales->getAs<Sale>(0);
  ASSERT_NE(sale, nullptr);
  EXPECT_EQ(sale->key(), brimlo::BoxKey(0));
  EXPECT_EQ(sale->id(), "9b2f6c1e-0d7a-4e3b-8c55-1f2e3d4c5b6a");
  EXPECT_EQ(sale->comment(), "Mesa 4");
  EXPECT_EQ(sale->date().microsecondsSinceEpoch(), 1709294709123000);
  EXPECT_FALSE(sale->date().isUtc());
  // ASSERT ends the test on a wrong count, before the loop could index past the end of the items.
  ASSERT_EQ(sale->items().size(), 3u);
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(sale->items()[i].productName(), items[i].productName());
    EXPECT_EQ(sale->items()[i].price(), items[i].price());
    EXPECT_EQ(sale->items()[i].cost(), items[i].cost());
    EXPECT_EQ(sale->items()[i].quantity(), items[i].quantity());
  }
  EXPECT_EQ(sales->getAs<Sale>(key)->id(), "second");
  loop_.await(root->close());
}

// Opens two boxes of different record types under one root, and stores a product without a cost
// beside one that has a cost, so both forms of the optional field pass through the file.
TEST_F(StoredRecords, ProductsAndSettingsSurviveARestart) {
  {
    auto root = startStore();
    auto products = loop_.await(root->openBox<Product>("products"));
    auto settings = loop_.await(root->openBox<AppSettings>("settings"));
    loop_.await(products->add(std::make_shared<Product>("Pan", 1.5, std::nullopt)));
    loop_.await(products->add(std::make_shared<Product>("Leche", 1.2, 0.7)));
    loop_.await(settings->put(brimlo::BoxKey("userSettings"), std::make_shared<AppSettings>(std::nullopt, "Quilvo")));
    loop_.await(root->close());
  }
  auto root = startStore();
  auto products = loop_.await(root->openBox<Product>("products"));
  auto settings = loop_.await(root->openBox<AppSettings>("settings"));
  ASSERT_EQ(products->length(), 2u);
  EXPECT_EQ(products->getAs<Product>(0)->name(), "Pan");
  EXPECT_FALSE(products->getAs<Product>(0)->cost().has_value());
  EXPECT_EQ(products->getAs<Product>(1)->cost(), 0.7);
  auto stored = settings->getAs<AppSettings>(brimlo::BoxKey("userSettings"));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->businessName(), "Quilvo");
  EXPECT_FALSE(stored->backgroundImagePath().has_value());
  loop_.await(root->close());
}

}  // namespace
