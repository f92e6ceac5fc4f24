#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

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
