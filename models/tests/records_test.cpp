#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "models/producto.h"
#include "models/sale.h"

namespace {

std::shared_ptr<Sale> saleOf(std::vector<SaleItem> items) {
  return Sale::create(std::move(items), brimlo::DateTime::local(2024, 3, 1, 10), "id", "");
}

TEST(SaleTotals, EmptySaleHasZeroTotals) {
  const auto sale = saleOf({});
  EXPECT_EQ(sale->totalRevenue(), 0.0);
  EXPECT_EQ(sale->totalProfit(), 0.0);
}

TEST(SaleTotals, SumPriceTimesQuantityAndMarginTimesQuantity) {
  const auto sale = saleOf({SaleItem("Pan", 1.5, 0.5, 4), SaleItem("Leche", 2.25, 1.0, 3)});
  EXPECT_DOUBLE_EQ(sale->totalRevenue(), 1.5 * 4 + 2.25 * 3);
  EXPECT_DOUBLE_EQ(sale->totalProfit(), 1.0 * 4 + 1.25 * 3);
}

TEST(SaleTotals, CostAbovePriceMakesProfitNegative) {
  const auto sale = saleOf({SaleItem("Oferta", 2.0, 5.0, 3), SaleItem("Pan", 1.0, 0.0, 1)});
  EXPECT_DOUBLE_EQ(sale->totalProfit(), -9.0 + 1.0);
}

TEST(SaleTotals, LinesAreSummedInListOrderFromZero) {
  // In floating point the order of the sum shows: 1e16 + 1 + 1 loses both
  // ones when added left to right.
  const auto sale = saleOf({SaleItem("a", 1e16, 0, 1), SaleItem("b", 1, 0, 1), SaleItem("c", 1, 0, 1)});
  EXPECT_EQ(sale->totalRevenue(), ((0.0 + 1e16) + 1.0) + 1.0);
}

TEST(SaleTotals, NanPriceGivesNanTotals) {
  const auto sale = saleOf({SaleItem("x", std::numeric_limits<double>::quiet_NaN(), 0, 1)});
  EXPECT_TRUE(std::isnan(sale->totalRevenue()));
  EXPECT_TRUE(std::isnan(sale->totalProfit()));
}

TEST(SaleItemFromProduct, CopiesTheProductAndTreatsMissingCostAsZero) {
  const Product withoutCost("Pan", 1.5, std::nullopt);
  const SaleItem line = SaleItem::fromProduct(withoutCost, 2);
  EXPECT_EQ(line.productName(), "Pan");
  EXPECT_EQ(line.price(), 1.5);
  EXPECT_EQ(line.cost(), 0.0);
  EXPECT_EQ(line.quantity(), 2);
  // The whole sale price counts as profit.
  EXPECT_EQ(saleOf({line})->totalProfit(), 3.0);

  const SaleItem costed = SaleItem::fromProduct(Product("Café", 3.0, 1.25), 1);
  EXPECT_EQ(costed.cost(), 1.25);
}

TEST(SaleItemFromProduct, LineKeepsItsDataWhenTheCatalogueChanges) {
  auto product = std::make_shared<Product>("Pan", 1.5, 0.5);
  const auto sale = saleOf({SaleItem::fromProduct(*product, 1)});
  product = std::make_shared<Product>("Pan integral", 2.0, 0.75);  // the catalogue stores a new record
  EXPECT_EQ(sale->items()[0].productName(), "Pan");
  EXPECT_EQ(sale->items()[0].price(), 1.5);
  EXPECT_EQ(sale->items()[0].cost(), 0.5);
}

// A sale keeps its lines, id and comment in its own block: each text must
// come back whole and apart from its neighbour, whatever their lengths.
TEST(SaleBlock, KeepsIdAndCommentApartWhateverTheirLengths) {
  const std::string longText(300, 'x');
  struct Case {
    std::string id, comment;
  } cases[] = {
      {"", ""},
      {"", "solo comentario"},
      {"f47ac10b-58cc-4372-a567-0e02b2c3d479", ""},
      {"f47ac10b-58cc-4372-a567-0e02b2c3d479", "Pagó en efectivo ✓"},
      {std::string("a\0b", 3), std::string("\0", 1)},
      {longText, longText + "y"},
  };
  for (const Case& c : cases) {
    for (std::size_t lines : {0u, 1u, 5u}) {
      std::vector<SaleItem> items;
      for (std::size_t i = 0; i < lines; ++i) items.emplace_back("p" + std::to_string(i), 1.0 + i, 0.5, i + 1);
      const auto sale = Sale::create(items, brimlo::DateTime::local(2024, 3, 1, 10), c.id, c.comment);
      EXPECT_EQ(sale->id(), c.id);
      EXPECT_EQ(sale->comment(), c.comment);
      ASSERT_EQ(sale->items().size(), lines);
      for (std::size_t i = 0; i < lines; ++i) {
        EXPECT_EQ(sale->items()[i].productName(), "p" + std::to_string(i));
        EXPECT_EQ(sale->items()[i].quantity(), std::int64_t(i + 1));
      }
      EXPECT_EQ(sale->date(), brimlo::DateTime::local(2024, 3, 1, 10));
    }
  }
}

// Lines whose names are texts of their own (not pooled) own heap memory: the
// block must copy or move them as lines, and destroy them with the sale (a
// leak or a double free shows under the sanitizers).
TEST(SaleBlock, CopiesOrMovesLinesWithTextsOfTheirOwn) {
  const auto ownLine = [](const char* name) {
    return SaleItem(models::PooledText(std::string(name) + " con un nombre largo de verdad"), 2.0, 1.0, 3);
  };
  const std::vector<SaleItem> source{ownLine("Pan"), ownLine("Té")};
  const auto copied = Sale::create(source, brimlo::DateTime(), "id", "");
  EXPECT_EQ(source[0].productName(), "Pan con un nombre largo de verdad");  // the source is left whole
  EXPECT_NE(&copied->items()[0].productName(), &source[0].productName());

  std::vector<SaleItem> moving = source;
  const std::string* movedName = &moving[1].productName();
  const auto moved = Sale::create(std::move(moving), brimlo::DateTime(), "id", "");
  EXPECT_EQ(&moved->items()[1].productName(), movedName);  // taken over, not copied
  for (const auto& sale : {copied, moved}) {
    ASSERT_EQ(sale->items().size(), 2u);
    EXPECT_EQ(sale->items()[1].productName(), "Té con un nombre largo de verdad");
    EXPECT_EQ(sale->totalRevenue(), 12.0);
  }
}

TEST(Records, NewRecordsAreDetachedAndNameTheirType) {
  const Product product("Pan", 1.5, std::nullopt);
  EXPECT_FALSE(product.isInBox());
  EXPECT_FALSE(product.key().has_value());
  EXPECT_EQ(product.box(), nullptr);
  EXPECT_EQ(product.typeName(), "Product");
  EXPECT_EQ(saleOf({})->typeName(), "Sale");
  EXPECT_EQ(SaleItem("a", 1, 0, 1).typeName(), "SaleItem");
}

TEST(Trimmed, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"  hola  ", "hola"},
      {"\t\n\r\v\f x \n", "x"},
      {"a  b", "a  b"},
      {"\xC2\xA0"
       "caf\xC3\xA9"
       "\xE2\x80\x83",
       "caf\xC3\xA9"},  // no-break space, em space
      {"\xEF\xBB\xBF"
       "x"
       "\xE3\x80\x80",
       "x"},                               // byte-order mark, ideographic space
      {"\xC3\xA9", "\xC3\xA9"},            // non-space multi-byte kept
      {" \x80 ", "\x80"},                  // stray byte kept
      {"x\xE2\x80\x8B", "x\xE2\x80\x8B"},  // zero-width space is not white space
  };
  for (const auto& c : cases) EXPECT_EQ(trimmed(c.in), c.out) << "input: " << c.in;
}

}  // namespace
