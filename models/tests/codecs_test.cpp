/*
 * Holds the four record codecs to their stored form: the exact bytes a record gives, what survives
 * a write and a read, and what a table that differs from the written form yields or throws.
 * Expected and malformed tables are built by hand with Enc, then pass through the fixture's real
 * writer and reader, whose root has the record codecs registered. A record's leading byte is its
 * codec's type id plus 32, so 0x20 to 0x23 stand for Product, SaleItem, Sale and AppSettings. The
 * last tests build their own roots, because they check registration itself.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brimlo/util/errors.h"
#include "codec_test_support.h"
#include "models/producto.g.h"
#include "models/producto.h"
#include "models/sale.g.h"
#include "models/sale.h"
#include "models/settings.g.h"
#include "models/settings.h"

namespace {

using brimlo::Bytes;
using brimlo::DateTime;
using brimlo::Value;
using models_test::CodecFixture;
using models_test::Enc;

// --- byte layout -------------------------------------------------------------

using ByteLayout = CodecFixture;

// Read as type id 20, three fields, then index 0 with a string (04) of length 3, index 1 with a
// double (02) holding 1.5, whose little-endian bytes end in F8 3F, and index 2 with null (00). A
// missing cost still takes up a field.
TEST_F(ByteLayout, ProductWithoutCost) {
  const Bytes expected = Enc().hex("20 03 00 04 03 00 00 00 50 61 6E 01 02 00 00 00 00 00 00 F8 3F 02 00");
  EXPECT_EQ(encode(std::make_shared<Product>("Pan", 1.5, std::nullopt)), expected);
}

// A cost of 0.0 must be written as a double, not as the null that means no cost. The length before
// "Té" counts UTF-8 bytes, so it is 3 for two letters.
TEST_F(ByteLayout, ProductWithCostAndWholePrice) {
  // A whole price is still a floating-point number (id 2), never an integer.
  const Bytes expected = Enc().byte(0x20).byte(3).byte(0).str("Té").byte(1).dbl(5.0).byte(2).dbl(0.0);
  EXPECT_EQ(encode(std::make_shared<Product>("Té", 5.0, 0.0)), expected);
}

// The quantity is tagged 01 for integer, yet its payload is a float64: 3 is stored as 3.0, bytes
// ending in 08 40. The tag alone tells it from a price.
TEST_F(ByteLayout, SaleItemQuantityIsAnIntegerValue) {
  const Bytes expected = Enc().byte(0x21).byte(4).byte(0).str("Pan").byte(1).dbl(1.5).byte(2).dbl(0.5).hex(
      "03 01 00 00 00 00 00 00 08 40");
  EXPECT_EQ(encode(std::make_shared<SaleItem>("Pan", 1.5, 0.5, 3)), expected);
}

// With no lines the list is still written, as its kind 0A and a four-byte count of zero, and an
// empty comment is a string of length 0 rather than null.
TEST_F(ByteLayout, EmptySale) {
  const DateTime date = DateTime::fromMillisecondsSinceEpoch(1709294709123, false);
  const Bytes expected = Enc()
                             .byte(0x22)
                             .byte(4)
                             .hex("00 0A 00 00 00 00")
                             .byte(1)
                             .dateTime(1709294709123, false)
                             .byte(2)
                             .str("0b6a3e4c-9d1f-4a8e-b1c2-3d4e5f607182")
                             .byte(3)
                             .str("");
  EXPECT_EQ(encode(Sale::create(std::vector<SaleItem>{}, date, "0b6a3e4c-9d1f-4a8e-b1c2-3d4e5f607182", "")), expected);
}

// Each line repeats its own type id and field count inside the list, so a line can be decoded like
// a record standing alone. Only the list has a four-byte count; a table's count is one byte.
TEST_F(ByteLayout, SaleLinesAreCompleteSaleItemValuesInOrder) {
  const DateTime date = DateTime::fromMillisecondsSinceEpoch(86400000, true);
  const Bytes line1 = Enc().byte(0x21).byte(4).byte(0).str("A").byte(1).dbl(2).byte(2).dbl(1).byte(3).integer(1);
  const Bytes line2 = Enc().byte(0x21).byte(4).byte(0).str("B").byte(1).dbl(3).byte(2).dbl(0).byte(3).integer(7);
  const Bytes expected = Enc()
                             .byte(0x22)
                             .byte(4)
                             .byte(0)
                             .byte(10)
                             .u32(2)
                             .bytes(line1)
                             .bytes(line2)
                             .byte(1)
                             .dateTime(86400000, true)
                             .byte(2)
                             .str("id")
                             .byte(3)
                             .str("nota");
  const std::vector<SaleItem> items = {SaleItem("A", 2, 1, 1), SaleItem("B", 3, 0, 7)};
  EXPECT_EQ(encode(Sale::create(items, date, "id", "nota")), expected);
}

TEST_F(ByteLayout, SettingsWithAndWithoutImagePath) {
  // Bytes(...) is spelled out because EXPECT_EQ deduces its argument types and would not apply
  // Enc's conversion. In "00 00" the first byte is the field index and the second the null value.
  EXPECT_EQ(encode(std::make_shared<AppSettings>(std::nullopt, "Quilvo")),
            Bytes(Enc().byte(0x23).byte(2).hex("00 00").byte(1).str("Quilvo")));
  EXPECT_EQ(encode(std::make_shared<AppSettings>("/home/ana/logo.png", "Tienda")),
            Bytes(Enc().byte(0x23).byte(2).byte(0).str("/home/ana/logo.png").byte(1).str("Tienda")));
}

// --- round trips -------------------------------------------------------------

using RoundTrip = CodecFixture;

TEST_F(RoundTrip, Product) {
  auto withCost = roundTrip(std::make_shared<Product>("Café con leche", 2.35, 0.8));
  EXPECT_EQ(withCost->name(), "Café con leche");
  EXPECT_EQ(withCost->price(), 2.35);
  EXPECT_EQ(withCost->cost(), 0.8);
  // A decoded record is detached: belonging to a box is not part of the bytes.
  EXPECT_FALSE(withCost->isInBox());

  // The codec checks kinds, not meaning, so an empty name and a negative price come back
  // unchanged.
  auto withoutCost = roundTrip(std::make_shared<Product>("", -1.0, std::nullopt));
  EXPECT_EQ(withoutCost->name(), "");
  EXPECT_EQ(withoutCost->price(), -1.0);
  EXPECT_FALSE(withoutCost->cost().has_value());
}

// Quantities pass through a float64, which holds every whole number up to 2^53 exactly; this one
// sits on that limit.
TEST_F(RoundTrip, SaleItem) {
  auto item = roundTrip(std::make_shared<SaleItem>("Pan", 1.5, 0.25, 9007199254740992));  // 2^53 stays exact
  EXPECT_EQ(item->productName(), "Pan");
  EXPECT_EQ(item->price(), 1.5);
  EXPECT_EQ(item->cost(), 0.25);
  EXPECT_EQ(item->quantity(), 9007199254740992);
}

TEST_F(RoundTrip, SaleKeepsLinesInOrderDateToTheMillisecondIdAndComment) {
  const DateTime date = DateTime::local(2024, 3, 1, 13, 5, 9, 123);
  std::vector<SaleItem> items;
  for (int i = 0; i < 5; ++i) items.emplace_back("p" + std::to_string(i), 1.0 + i, 0.5 * i, i + 1);
  auto sale = roundTrip(Sale::create(items, date, "f47ac10b-58cc-4372-a567-0e02b2c3d479", "Pagó en efectivo ✓"));

  ASSERT_EQ(sale->items().size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(sale->items()[i].productName(), "p" + std::to_string(i));
    EXPECT_EQ(sale->items()[i].price(), 1.0 + i);
    EXPECT_EQ(sale->items()[i].cost(), 0.5 * i);
    EXPECT_EQ(sale->items()[i].quantity(), i + 1);
  }
  EXPECT_EQ(sale->date(), date);
  EXPECT_FALSE(sale->date().isUtc());
  EXPECT_EQ(sale->id(), "f47ac10b-58cc-4372-a567-0e02b2c3d479");
  EXPECT_EQ(sale->comment(), "Pagó en efectivo ✓");
  // The total is not a stored field, so it is compared with that of a sale built afresh from the
  // same lines. Exact equality is fair because prices and costs come back bit for bit.
  EXPECT_EQ(sale->totalRevenue(), Sale::create(items, date, "", "")->totalRevenue());
}

// Dates are stored as whole milliseconds: 1709294709123456 microseconds are written as
// 1709294709123, which reads back as 1709294709123000. The UTC date has no smaller part to lose,
// so it must return equal to itself.
TEST_F(RoundTrip, SaleDateLosesOnlyTheSubMillisecondPart) {
  const auto date = DateTime::fromMicrosecondsSinceEpoch(1709294709123456, false);
  auto sale = roundTrip(Sale::create(std::vector<SaleItem>{}, date, "id", ""));
  EXPECT_EQ(sale->date(), DateTime::fromMicrosecondsSinceEpoch(1709294709123000, false));

  const auto utc = DateTime::fromMillisecondsSinceEpoch(1000, true);
  EXPECT_EQ(roundTrip(Sale::create(std::vector<SaleItem>{}, utc, "id", ""))->date(), utc);
}

TEST_F(RoundTrip, AppSettings) {
  auto none = roundTrip(std::make_shared<AppSettings>(std::nullopt, "Quilvo"));
  EXPECT_FALSE(none->backgroundImagePath().has_value());
  EXPECT_EQ(none->businessName(), "Quilvo");

  // An empty business name is a valid string and must not be confused with a null or missing one,
  // which fails to read.
  auto chosen = roundTrip(std::make_shared<AppSettings>("C:\\Users\\ana\\Pictures\\tienda.jpg", ""));
  EXPECT_EQ(chosen->backgroundImagePath(), "C:\\Users\\ana\\Pictures\\tienda.jpg");
  EXPECT_EQ(chosen->businessName(), "");
}

// --- reading tables written by other builds -----------------------------------

using ReadingRules = CodecFixture;

// An absent cost field reads the same as a null one, so tables with only two fields still load.
TEST_F(ReadingRules, ProductWithoutIndexTwoHasNoCost) {
  auto p = decode(Enc().byte(0x20).byte(2).byte(0).str("Pan").byte(1).dbl(1.5)).recordAs<Product>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->price(), 1.5);
  EXPECT_FALSE(p->cost().has_value());
}

// The entries come as 2, 4, 1, 0. Index 4 belongs to no Product field, but its value must still be
// decoded to find where the next entry starts.
TEST_F(ReadingRules, UnknownIndicesAreSkippedAndOrderDoesNotMatter) {
  const Bytes bytes =
      Enc().byte(0x20).byte(4).byte(2).dbl(0.5).byte(4).str("extra").byte(1).dbl(1.5).byte(0).str("Pan");
  auto p = decode(bytes).recordAs<Product>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->name(), "Pan");
  EXPECT_EQ(p->price(), 1.5);
  EXPECT_EQ(p->cost(), 0.5);
}

// The count byte is the number of entries, not of distinct fields: index 0 fills two of the four
// here.
TEST_F(ReadingRules, ARepeatedIndexTakesTheLaterValue) {
  const Bytes bytes = Enc().byte(0x20).byte(4).byte(0).str("old").byte(1).dbl(1).byte(2).null().byte(0).str("new");
  EXPECT_EQ(decode(bytes).recordAs<Product>()->name(), "new");

  // The later entry wins even when it is null, so the record cannot be made.
  const Bytes nulled = Enc().byte(0x20).byte(3).byte(0).str("Pan").byte(1).dbl(1).byte(0).null();
  EXPECT_THROW(decode(nulled), brimlo::TypeFailure);
}

// The lines and texts of a table are moved out of it, not copied: a field
// given twice must still give the later value, whole.
TEST_F(ReadingRules, ASaleWithRepeatedFieldsTakesTheLaterLinesAndTexts) {
  const Bytes first = Enc().byte(0x21).byte(4).byte(0).str("A").byte(1).dbl(1).byte(2).dbl(0).byte(3).integer(1);
  const Bytes second =
      Enc().byte(0x21).byte(4).byte(0).str("Aceite de oliva 1 L").byte(1).dbl(8.5).byte(2).dbl(6.1).byte(3).integer(2);
  // Six entries: the lines and the id each come twice, with the other fields between them. The
  // later list is longer than the earlier one and starts with a different line, so keeping,
  // merging or half replacing the first list would show in the size or in the first line.
  const Bytes bytes = Enc()
                          .byte(0x22)
                          .byte(6)
                          .byte(0)
                          .byte(10)
                          .u32(1)
                          .bytes(first)
                          .byte(2)
                          .str("first id that is long enough")
                          .byte(0)
                          .byte(10)
                          .u32(2)
                          .bytes(second)
                          .bytes(first)
                          .byte(1)
                          .dateTime(0, false)
                          .byte(2)
                          .str("second id, also long enough")
                          .byte(3)
                          .str("comentario");
  auto sale = decode(bytes).recordAs<Sale>();
  ASSERT_NE(sale, nullptr);
  ASSERT_EQ(sale->items().size(), 2u);
  EXPECT_EQ(sale->items()[0].productName(), "Aceite de oliva 1 L");
  EXPECT_EQ(sale->items()[0].price(), 8.5);
  EXPECT_EQ(sale->items()[0].cost(), 6.1);
  EXPECT_EQ(sale->items()[0].quantity(), 2);
  EXPECT_EQ(sale->items()[1].productName(), "A");
  EXPECT_EQ(sale->id(), "second id, also long enough");
  EXPECT_EQ(sale->comment(), "comentario");
}

// Value id 16 is a date with only the float64 milliseconds; id 18 adds a byte for the time zone.
// Both must be accepted on reading.
TEST_F(ReadingRules, DateWithoutTimeZoneIsReadAsLocal) {
  const Bytes bytes = Enc()
                          .byte(0x22)
                          .byte(4)
                          .byte(0)
                          .byte(10)
                          .u32(0)
                          .byte(1)
                          .byte(16)
                          .f64(1709294709123)
                          .byte(2)
                          .str("id")
                          .byte(3)
                          .str("c");
  auto sale = decode(bytes).recordAs<Sale>();
  ASSERT_NE(sale, nullptr);
  EXPECT_EQ(sale->date(), DateTime::fromMillisecondsSinceEpoch(1709294709123, false));
  // Written back in today's form: id 18 with the local flag.
  const Bytes again = encode(sale);
  // Nine bytes precede the date: type id, field count, index 0, list kind, four bytes of line
  // count and index 1. The date itself takes ten, one for its id, eight for the milliseconds and
  // one for the flag, hence the range 9 to 19.
  EXPECT_EQ(Bytes(again.begin() + 9, again.begin() + 19), Bytes(Enc().dateTime(1709294709123, false)));
}

// Kind 9 is a list of strings. Empty, it holds no element of the wrong kind and is accepted; with
// one string in it, the same field fails, as sale_items_strings below shows.
TEST_F(ReadingRules, EmptyListOfAnotherListKindGivesASaleWithoutLines) {
  const Bytes bytes =
      Enc().byte(0x22).byte(4).byte(0).byte(9).u32(0).byte(1).dateTime(0, false).byte(2).str("id").byte(3).str("");
  auto sale = decode(bytes).recordAs<Sale>();
  ASSERT_NE(sale, nullptr);
  EXPECT_TRUE(sale->items().empty());
}

// Here the only entry is index 1, so the count is 1 and the path is absent instead of null.
TEST_F(ReadingRules, SettingsWithoutIndexZeroHasNoImage) {
  auto s = decode(Enc().byte(0x23).byte(1).byte(1).str("Quilvo")).recordAs<AppSettings>();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->backgroundImagePath().has_value());
  EXPECT_EQ(s->businessName(), "Quilvo");
}

// Tables that must not make a record. `error` names the failure expected.
enum class Failure { Type, Range, Brimlo, Decoding };
// `name` becomes the last part of the test's name, so it must be unique and use only letters,
// digits and underscores, as GoogleTest requires.
struct Malformed {
  const char* name;
  Bytes bytes;
  Failure error;
};

// Valid fields 1 to 3 of a sale, so that a case using them can fail only through its lines.
const Bytes kSaleTail = Enc().byte(1).dateTime(0, false).byte(2).str("id").byte(3).str("");
// A valid line, put before a bad element to show that the elements after the first are checked
// too.
const Bytes kLine = Enc().byte(0x21).byte(4).byte(0).str("A").byte(1).dbl(1).byte(2).dbl(0).byte(3).integer(1);

// Number kinds are never converted: an integer price and a floating-point quantity both fail.
// Range cases run out of bytes: count_larger_than_table announces three fields but holds two, and
// cut_inside_a_value gives three of a double's eight bytes. In name_not_utf8, C3 opens a two-byte
// character that 28 cannot continue. A table with no fields is complete as bytes, so it fails by
// type, not by range.
std::vector<Malformed> malformedTables() {
  return {
      {"product_missing_price", Enc().byte(0x20).byte(2).byte(0).str("Pan").byte(2).dbl(1), Failure::Type},
      {"product_integer_price", Enc().byte(0x20).byte(2).byte(0).str("Pan").byte(1).integer(5), Failure::Type},
      {"product_null_name", Enc().byte(0x20).byte(2).byte(0).null().byte(1).dbl(5), Failure::Type},
      {"product_missing_name", Enc().byte(0x20).byte(1).byte(1).dbl(5), Failure::Type},
      {"product_string_cost", Enc().byte(0x20).byte(3).byte(0).str("P").byte(1).dbl(5).byte(2).str("1"), Failure::Type},
      {"product_integer_cost", Enc().byte(0x20).byte(3).byte(0).str("P").byte(1).dbl(5).byte(2).integer(1),
       Failure::Type},
      {"product_no_fields", Enc().byte(0x20).byte(0), Failure::Type},
      {"item_float_quantity", Enc().byte(0x21).byte(4).byte(0).str("A").byte(1).dbl(1).byte(2).dbl(0).byte(3).dbl(3),
       Failure::Type},
      {"item_null_cost", Enc().byte(0x21).byte(4).byte(0).str("A").byte(1).dbl(1).byte(2).null().byte(3).integer(3),
       Failure::Type},
      {"item_missing_quantity", Enc().byte(0x21).byte(3).byte(0).str("A").byte(1).dbl(1).byte(2).dbl(0), Failure::Type},
      {"sale_missing_items", Enc().byte(0x22).byte(3).bytes(kSaleTail), Failure::Type},
      {"sale_null_items", Enc().byte(0x22).byte(4).byte(0).null().bytes(kSaleTail), Failure::Type},
      {"sale_item_is_a_product",
       Enc().byte(0x22).byte(4).byte(0).byte(10).u32(1).byte(0x20).byte(2).byte(0).str("P").byte(1).dbl(1).bytes(
           kSaleTail),
       Failure::Type},
      {"sale_item_is_an_integer",
       Enc().byte(0x22).byte(4).byte(0).byte(10).u32(2).bytes(kLine).integer(1).bytes(kSaleTail), Failure::Type},
      {"sale_items_strings", Enc().byte(0x22).byte(4).byte(0).byte(9).u32(1).u32(1).byte('x').bytes(kSaleTail),
       Failure::Type},
      {"sale_date_integer",
       Enc().byte(0x22).byte(4).byte(0).byte(10).u32(0).byte(1).integer(0).byte(2).str("id").byte(3).str(""),
       Failure::Type},
      {"sale_missing_date", Enc().byte(0x22).byte(3).byte(0).byte(10).u32(0).byte(2).str("id").byte(3).str(""),
       Failure::Type},
      {"sale_null_comment",
       Enc().byte(0x22).byte(4).byte(0).byte(10).u32(0).byte(1).dateTime(0, false).byte(2).str("id").byte(3).null(),
       Failure::Type},
      {"settings_missing_name", Enc().byte(0x23).byte(1).byte(0).null(), Failure::Type},
      {"settings_integer_path", Enc().byte(0x23).byte(2).byte(0).integer(1).byte(1).str("Q"), Failure::Type},
      {"cut_after_id_byte", Enc().byte(0x20), Failure::Range},
      {"count_larger_than_table", Enc().byte(0x20).byte(3).byte(0).str("Pan").byte(1).dbl(1.5), Failure::Range},
      {"cut_inside_a_value", Enc().byte(0x20).byte(2).byte(0).str("Pan").byte(1).byte(2).hex("00 00 00"),
       Failure::Range},
      {"name_not_utf8", Enc().byte(0x20).byte(2).byte(0).byte(4).u32(2).hex("C3 28").byte(1).dbl(1), Failure::Decoding},
      {"unknown_type_id_in_field", Enc().byte(0x20).byte(2).byte(0).byte(13).byte(1).dbl(1), Failure::Brimlo},
  };
}

// Joins the fixture's registered root with a parameter, which TEST_P needs; a plain CodecFixture
// has no GetParam().
class MalformedTable : public CodecFixture, public ::testing::WithParamInterface<Malformed> {};

// Range and Brimlo failures are caught by hand so that their messages can be compared too, which
// EXPECT_THROW cannot do. There, a read that returns must be reported explicitly, or the case
// would pass unnoticed. An exception of another type leaves the switch and fails the test.
TEST_P(MalformedTable, FailsToRead) {
  const Bytes& bytes = GetParam().bytes;
  brimlo::BinaryReaderImpl reader(bytes.data(), bytes.size(), root_);
  switch (GetParam().error) {
    case Failure::Type:
      EXPECT_THROW(reader.read(), brimlo::TypeFailure);
      break;
    case Failure::Range:
      try {
        reader.read();
        ADD_FAILURE() << "read succeeded";
      } catch (const brimlo::RangeError& e) {
        EXPECT_STREQ(e.what(), "Not enough bytes available.");
      }
      break;
    case Failure::Decoding:
      EXPECT_THROW(reader.read(), brimlo::DecodingError);
      break;
    case Failure::Brimlo:
      try {
        reader.read();
        ADD_FAILURE() << "read succeeded";
      } catch (const brimlo::BrimloError& e) {
        EXPECT_EQ(e.message(), "Cannot read, unknown typeId: 13. Did you forget to register an adapter?");
      }
      break;
  }
}

// Names each test after its case, such as Tables/MalformedTable.FailsToRead/product_missing_price,
// instead of by its position in the list.
INSTANTIATE_TEST_SUITE_P(Tables, MalformedTable, ::testing::ValuesIn(malformedTables()),
                         [](const auto& info) { return std::string(info.param.name); });

// The message names the record, the field and the kind found; with several
// bad fields, the first of them in index order.
TEST_F(ReadingRules, TypeFailureNamesRecordFirstBadFieldAndKindFound) {
  struct Case {
    Bytes bytes;
    const char* message;
  };
  // The third case tells index order from stored order: its entries come as 1, 2, 0 and all are
  // bad, yet the name at index 0 is blamed. A missing field is reported as "found null", just like
  // a stored null.
  const Case cases[] = {
      {Enc().byte(0x20).byte(2).byte(0).str("Pan").byte(1).integer(5),
       "Cannot read Product: field 1 (price) must be a floating-point number, found an integer."},
      {Enc().byte(0x20).byte(2).byte(0).null().byte(1).integer(5),
       "Cannot read Product: field 0 (name) must be a string, found null."},
      {Enc().byte(0x20).byte(3).byte(1).integer(5).byte(2).str("x").byte(0).integer(1),
       "Cannot read Product: field 0 (name) must be a string, found an integer."},
      {Enc().byte(0x21).byte(0), "Cannot read SaleItem: field 0 (productName) must be a string, found null."},
      {Enc().byte(0x21).byte(3).byte(0).str("A").byte(2).str("x").byte(3).dbl(1),
       "Cannot read SaleItem: field 1 (price) must be a floating-point number, found null."},
      {Enc().byte(0x21).byte(3).byte(0).str("A").byte(1).dbl(1).byte(3).dbl(1),
       "Cannot read SaleItem: field 2 (cost) must be a floating-point number, found null."},
      {Enc().byte(0x23).byte(1).byte(0).integer(1),
       "Cannot read AppSettings: field 0 (backgroundImagePath) must be a string or null, found an integer."},
      {Enc().byte(0x22).byte(0), "Cannot read Sale: field 0 (items) must be a list, found null."},
  };
  for (const Case& c : cases) {
    try {
      decode(c.bytes);
      ADD_FAILURE() << "read succeeded, expected: " << c.message;
    } catch (const brimlo::TypeFailure& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// --- writing -----------------------------------------------------------------

using Writing = CodecFixture;

TEST_F(Writing, ACodecRefusesAnyOtherValue) {
  const std::vector<std::shared_ptr<const brimlo::TypeAdapter>> codecs = {
      std::make_shared<ProductAdapter>(), std::make_shared<SaleItemAdapter>(), std::make_shared<SaleAdapter>(),
      std::make_shared<AppSettingsAdapter>()};
  // Paired by position with `codecs`, so that each codec gets a record of another class:
  // ProductAdapter an AppSettings, SaleItemAdapter a Product, and so on. Reordering one list alone
  // could hand a codec its own record, which it would rightly write.
  const std::vector<Value> foreign = {Value(std::make_shared<AppSettings>(std::nullopt, "x")),
                                      Value(std::make_shared<Product>("x", 1.0, 0.0)),
                                      Value(std::make_shared<SaleItem>("x", 1.0, 0.0, 1)),
                                      Value(Sale::create(std::vector<SaleItem>{}, DateTime(), "i", "c"))};
  for (std::size_t i = 0; i < codecs.size(); ++i) {
    for (const Value& value : {foreign[i], Value(5), Value(), Value("Pan")}) {
      brimlo::BinaryWriterImpl writer(root_);
      EXPECT_THROW(codecs[i]->write(writer, value), brimlo::TypeFailure)
          << "codec " << codecs[i]->typeId() << " wrote " << value.typeName();
    }
  }
}

// Only the sale's codec is registered, so the sale itself is recognised and the failure must name
// SaleItem. Lines depend on the registry even though the sale's codec writes them.
TEST(WritingWithoutLineCodec, SaleLinesNeedTheirRegisteredCodec) {
  brimlo::ManualEventLoop loop;
  brimlo::BrimloImpl root;
  root.registerAdapter<Sale>(std::make_shared<SaleAdapter>());
  brimlo::BinaryWriterImpl writer(root);
  const Value sale = Sale::create(std::vector<SaleItem>{SaleItem("A", 1, 0, 1)}, DateTime(), "i", "");
  try {
    writer.write(sale);
    FAIL() << "a line was written without a codec";
  } catch (const brimlo::BrimloError& e) {
    EXPECT_EQ(e.message(), "Cannot write, unknown type: SaleItem. Did you forget to register an adapter?");
  }
}

// --- registration and codec identity -----------------------------------------

TEST(Registration, RecordCodecsTakeIdsThirtyTwoToThirtyFiveOnce) {
  brimlo::ManualEventLoop loop;
  brimlo::BrimloImpl root;
  registerRecordAdapters(root);
  const std::vector<std::pair<int, std::function<bool(const brimlo::TypeAdapter&)>>> expected = {
      {32, [](const auto& a) { return dynamic_cast<const ProductAdapter*>(&a) != nullptr; }},
      {33, [](const auto& a) { return dynamic_cast<const SaleItemAdapter*>(&a) != nullptr; }},
      {34, [](const auto& a) { return dynamic_cast<const SaleAdapter*>(&a) != nullptr; }},
      {35, [](const auto& a) { return dynamic_cast<const AppSettingsAdapter*>(&a) != nullptr; }},
  };
  // Two numberings meet here: findAdapterForTypeId takes the id as stored, while
  // isAdapterRegistered takes the codec's own typeId(), 32 lower. Sale is 34 in the first and 2 in
  // the second.
  for (const auto& [diskId, isRightCodec] : expected) {
    const auto* resolved = root.findAdapterForTypeId(diskId);
    ASSERT_NE(resolved, nullptr) << diskId;
    EXPECT_EQ(resolved->typeId, diskId);
    EXPECT_TRUE(isRightCodec(*resolved->adapter)) << diskId;
    EXPECT_TRUE(root.isAdapterRegistered(diskId - 32));
  }
  // The second call stops at id 0, the Product codec, which shows that an occupied id is refused
  // and not replaced.
  try {
    registerRecordAdapters(root);
    FAIL() << "second registration accepted";
  } catch (const brimlo::BrimloError& e) {
    EXPECT_EQ(e.message(), "There is already a TypeAdapter for typeId 0.");
  }
}

// Separate instances of one codec class compare equal, so identity does not depend on the object.
// The hash uses the codec's own id, 2 for Sale, not the stored byte 34.
TEST(Registration, CodecsAreEqualByClassAndHashByTypeId) {
  EXPECT_TRUE(ProductAdapter() == ProductAdapter());
  EXPECT_FALSE(ProductAdapter() == SaleAdapter());
  EXPECT_FALSE(SaleItemAdapter() == SaleAdapter());
  EXPECT_EQ(SaleAdapter().hashCode(), std::hash<int>{}(2));
  EXPECT_EQ(AppSettingsAdapter().hashCode(), std::hash<int>{}(3));
}

}  // namespace
