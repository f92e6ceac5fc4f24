// The one-pass Sale codec against the value-by-value path: the same bytes
// for every sale written, the same sale or the same error for every table
// read. The value-by-value path is reached through a reader and a writer
// that offer no direct access (the interfaces' defaults).

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeinfo>
#include <vector>

#include "brimlo/util/errors.h"
#include "codec_test_support.h"
#include "models/sale.g.h"
#include "models/sale.h"

namespace {

using brimlo::BinaryReader;
using brimlo::BinaryReaderImpl;
using brimlo::BinaryWriter;
using brimlo::BinaryWriterImpl;
using brimlo::Bytes;
using brimlo::DateTime;
using brimlo::Value;
using models_test::CodecFixture;
using models_test::Enc;

/// Writes through `inner` but offers no direct access.
class ValueByValueWriter final : public BinaryWriter {
 public:
  // Only a reference is kept, so the inner writer must outlive the wrapper. Nothing is buffered
  // here: the bytes collect in the inner writer, and that is where they are fetched afterwards.
  explicit ValueByValueWriter(BinaryWriterImpl& inner) : inner_(inner) {}
  void writeByte(int b) override { inner_.writeByte(b); }
  void writeUint32(std::uint32_t v) override { inner_.writeUint32(v); }
  void writeInt(std::int64_t v) override { inner_.writeInt(v); }
  void writeDouble(double v) override { inner_.writeDouble(v); }
  void writeBool(bool v) override { inner_.writeBool(v); }
  void writeString(std::string_view s, bool count) override { inner_.writeString(s, count); }
  void writeByteList(const brimlo::Bytes& v) override { inner_.writeByteList(v); }
  void writeIntList(const brimlo::IntList& v) override { inner_.writeIntList(v); }
  void writeDoubleList(const brimlo::DoubleList& v) override { inner_.writeDoubleList(v); }
  void writeBoolList(const brimlo::BoolList& v) override { inner_.writeBoolList(v); }
  void writeStringList(const brimlo::StringList& v) override { inner_.writeStringList(v); }
  void writeList(const brimlo::ValueList& v) override { inner_.writeList(v); }
  void writeMap(const brimlo::ValueMap& v) override { inner_.writeMap(v); }
  void writeBrimloList(const brimlo::BrimloListImpl& v) override { inner_.writeBrimloList(v); }
  void writeKey(const brimlo::BoxKey& k) override { inner_.writeKey(k); }
  // From here the inner writer carries on by itself: it receives the value but not this wrapper,
  // so whatever is nested in the value is written without passing through these overrides.
  void write(const Value& v) override { inner_.write(v); }
  void writeStringValue(std::string_view s) override { inner_.writeStringValue(s); }
  // The callback goes on unchanged. As the wrapper holds no bytes back, output written through it
  // and through the inner writer lands in one stream in call order.
  void writeListValue(std::size_t n, const std::function<void(std::size_t)>& element) override {
    inner_.writeListValue(n, element);
  }

 private:
  BinaryWriterImpl& inner_;
};

/// Reads through `inner` but offers no direct access.
class ValueByValueReader final : public BinaryReader {
 public:
  // The read position lives in the inner reader, which must outlive the wrapper. Asking the inner
  // reader for its used bytes therefore also counts what was read through here.
  explicit ValueByValueReader(BinaryReaderImpl& inner) : inner_(inner) {}
  std::size_t availableBytes() const override { return inner_.availableBytes(); }
  std::size_t usedBytes() const override { return inner_.usedBytes(); }
  void skip(std::size_t n) override { inner_.skip(n); }
  std::uint8_t readByte() override { return inner_.readByte(); }
  std::uint32_t readUint32() override { return inner_.readUint32(); }
  std::int64_t readInt() override { return inner_.readInt(); }
  double readDouble() override { return inner_.readDouble(); }
  bool readBool() override { return inner_.readBool(); }
  std::string readString(std::optional<std::uint32_t> n) override { return inner_.readString(n); }
  brimlo::Bytes readByteList() override { return inner_.readByteList(); }
  brimlo::IntList readIntList() override { return inner_.readIntList(); }
  brimlo::DoubleList readDoubleList() override { return inner_.readDoubleList(); }
  brimlo::BoolList readBoolList() override { return inner_.readBoolList(); }
  brimlo::StringList readStringList() override { return inner_.readStringList(); }
  brimlo::ValueList readList() override { return inner_.readList(); }
  brimlo::ValueMap readMap() override { return inner_.readMap(); }
  std::shared_ptr<brimlo::BrimloListImpl> readBrimloList() override { return inner_.readBrimloList(); }
  brimlo::BoxKey readKey() override { return inner_.readKey(); }
  Value read() override { return inner_.read(); }

 private:
  BinaryReaderImpl& inner_;
};

/// What a write or a read gave: the bytes or the sale's fields, or the error.
std::string outcomeOf(const std::function<std::string()>& run) {
  // Catching by reference lets typeid give the thrown type rather than std::exception, so two
  // paths that fail with the same words but different types still compare unequal. Anything not
  // derived from std::exception passes through and fails the test.
  try {
    return run();
  } catch (const std::exception& e) {
    return std::string("error ") + typeid(e).name() + ": " + e.what();
  }
}

std::string hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Room for two digits, the space and the terminating zero: 0x0A becomes "0A ". Empty input gives
  // an empty string.
  char two[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02X ", b);
    out += two;
  }
  return out;
}

/// Every field of a sale, numbers by their bits (NaN included).
std::string describeSale(const Sale& sale) {
  // The UTC flag is written beside the microseconds because two dates can hold the same number and
  // differ only in that flag.
  std::string out = "sale " + std::to_string(sale.date().microsecondsSinceEpoch()) +
                    (sale.date().isUtc() ? " utc" : " local") + " [" + std::string(sale.id()) + "] [" +
                    std::string(sale.comment()) + "]";
  for (const SaleItem& item : sale.items()) {
    // As doubles, NaN would differ from itself and -0.0 would equal 0.0. As bit patterns in
    // decimal, equal text means equal bits: 1.0 always shows as 4607182418800017408.
    out += " {" + item.productName() + " " + std::to_string(std::bit_cast<std::uint64_t>(item.price())) + " " +
           std::to_string(std::bit_cast<std::uint64_t>(item.cost())) + " " + std::to_string(item.quantity()) + "}";
  }
  return out;
}

// One adapter serves both paths, and only the reader or writer handed to it differs. Each call
// builds a fresh one, so no bytes or position carry over from one run to the next.
class SaleDirectCodec : public CodecFixture {
 protected:
  std::string written(const std::shared_ptr<Sale>& sale, bool direct) {
    return outcomeOf([&] {
      BinaryWriterImpl writer(root_);
      ValueByValueWriter valueByValue(writer);
      // The two writers are siblings under BinaryWriter, so one operand needs the cast to give the
      // conditional a common type. Either way the bytes end up in `writer`.
      codec_.write(direct ? static_cast<BinaryWriter&>(writer) : valueByValue, Value(sale));
      // Turned into text inside the lambda, while the writer that produced the bytes is still
      // alive.
      return hex(writer.toBytes());
    });
  }
  std::string read(const Bytes& table, bool direct) {
    return outcomeOf([&] {
      BinaryReaderImpl reader(table.data(), table.size(), root_);
      ValueByValueReader valueByValue(reader);
      // The value stays in a local because the sale is reached through it on the next line.
      const Value value = codec_.read(direct ? static_cast<BinaryReader&>(reader) : valueByValue);
      // The used count is part of the outcome: two paths that build the same sale but stop at
      // different bytes compare unequal. A read that throws gives only the error, without a
      // position.
      return describeSale(*value.recordAs<Sale>()) + " used " + std::to_string(reader.usedBytes());
    });
  }

  SaleAdapter codec_;
};

// Takes its parts by value and moves them on, so a caller can hand over a long list without a
// copy. The default date ends in 123 ms, so losing the fraction of a second would change it.
std::shared_ptr<Sale> sale(std::vector<SaleItem> items, std::string id = "0b1c", std::string comment = "",
                           DateTime date = DateTime::fromMillisecondsSinceEpoch(1700000000123)) {
  return Sale::create(std::move(items), date, std::move(id), std::move(comment));
}

std::vector<std::shared_ptr<Sale>> edgeSales() {
  // Negating this NaN flips only its sign bit. describeSale still tells the two apart, since it
  // prints bits.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<SaleItem> many;
  // Prices in steps of 0.25 are exact in binary while most multiples of 0.1 are not, so the costs
  // fill the low bits of the double as well.
  for (int i = 0; i < 100; ++i) many.emplace_back("línea " + std::to_string(i), i * 0.25, i * 0.1, i);
  // Quantities are stored as doubles, and 2^53 + 1 has no exact double: 9007199254740993 becomes
  // 9007199254740992. A sale read back may thus differ from the one written, which is why the
  // tests compare the two paths with each other and not with these sales.
  return {
      sale({}),
      sale({SaleItem("Café", 1.2, 0.5, 2)}, "", "Pagado con tarjeta"),
      sale({SaleItem("", 0, 0, 0), SaleItem(" Ñandú açaí ", -1.5, 2.5, -3)}, "ñ", "línea\r\notra 😀"),
      sale({SaleItem("nan", nan, -nan, 1), SaleItem("inf", inf, -inf, 2), SaleItem("-0", -0.0, 0.0, 1)}),
      sale({SaleItem("big", 1e308, 4.9e-324, std::numeric_limits<std::int64_t>::max()),
            SaleItem("2^53+1", 1, 0, (std::int64_t{1} << 53) + 1),
            SaleItem("min", 1, 0, std::numeric_limits<std::int64_t>::min())}),
      sale(std::move(many), std::string(600, 'x'), std::string(3000, 'c')),
      sale({SaleItem(std::string(700, 'n'), 1, 1, 1)}),
      sale({SaleItem("utc", 1, 1, 1)}, "id", "", DateTime::fromMillisecondsSinceEpoch(1700000000123, true)),
      sale({SaleItem("before 1970", 1, 1, 1)}, "id", "",
           DateTime::fromMicrosecondsSinceEpoch(-1001)),  // stored as -2 ms
      // Refused by both paths with the same error.
      sale({SaleItem("bad \xC3\x28 utf-8", 1, 1, 1)}),
      sale({}, "bad \xFF id"),
      sale({SaleItem("far", 1, 1, 1)}, "id", "", DateTime::fromMicrosecondsSinceEpoch(8'640'000'000'000'001'000)),
  };
}

TEST_F(SaleDirectCodec, WritesTheBytesOfTheValueByValuePath) {
  for (const auto& s : edgeSales()) {
    // For a sale that cannot be written this is the error text, so refusals are compared in the
    // same way as bytes.
    const std::string expected = written(s, false);
    EXPECT_EQ(written(s, true), expected) << describeSale(*s);
  }
}

TEST_F(SaleDirectCodec, ReadsWhatTheValueByValuePathReads) {
  for (const auto& s : edgeSales()) {
    BinaryWriterImpl writer(root_);
    ValueByValueWriter valueByValue(writer);
    try {
      // The table comes from the value-by-value writer, so a mistake in the direct writer cannot
      // hide one in the direct reader.
      codec_.write(valueByValue, Value(s));
    } catch (const std::exception&) {
      continue;  // nothing to read
    }
    const auto view = writer.toBytes();
    // A copy of the writer's bytes, needed because one more byte is appended.
    Bytes table(view.begin(), view.end());
    table.push_back(0x7F);  // a byte after the table is left unread
    const std::string expected = read(table, false);
    EXPECT_EQ(read(table, true), expected);
    // Two equal errors would satisfy the comparison above, so this makes sure that the table was
    // really read.
    EXPECT_EQ(expected.find("error"), std::string::npos) << expected;
  }
}

// Tables the direct reader does not take: each still reads (or fails) as the
// value-by-value path says.
TEST_F(SaleDirectCodec, LeavesEveryOtherTableToTheValueByValuePath) {
  // The layout is a type id, a field count, then each field's number followed by its value, which
  // begins with a kind byte. This line is the ordinary form that the tables below depart from.
  const Bytes line = Enc().byte(0x21).byte(4).byte(0).str("A").byte(1).dbl(1).byte(2).dbl(0.5).byte(3).integer(3);
  // Fields 1 to 3 of the sale. Together with the list in field 0 they make up the count of 4 that
  // starts an ordinary table.
  const Bytes tail = Enc().byte(1).dateTime(5, false).byte(2).str("id").byte(3).str("c");
  // Puts a given line into an otherwise ordinary table, so that any departure lies in the line
  // alone. The sale's own type id is absent because the adapter is called directly on what follows
  // it.
  const auto oneLine = [&](const Bytes& ofLine) -> Bytes {
    return Enc().byte(4).byte(0).byte(10).u32(1).bytes(ofLine).bytes(tail);
  };
  // Counts and contents disagree on purpose in some of these. The repeated field gives an empty
  // list first and one line after it, and two tables announce 2 and 4294967295 lines but hold one.
  // A quantity takes nine bytes, a kind byte and a double, so cutting nine off the line leaves its
  // field number with nothing behind it.
  const Bytes tables[] = {
      // fields in another order, and a line's fields too
      Enc()
          .byte(4)
          .byte(3)
          .str("c")
          .byte(2)
          .str("id")
          .byte(1)
          .dateTime(5, true)
          .byte(0)
          .byte(10)
          .u32(1)
          .byte(0x21)
          .byte(4)
          .byte(3)
          .integer(3)
          .byte(2)
          .dbl(0.5)
          .byte(1)
          .dbl(1)
          .byte(0)
          .str("A"),
      Enc().byte(5).byte(0).byte(10).u32(1).bytes(line).bytes(tail).byte(9).integer(1),       // an unknown field
      Enc().byte(5).byte(0).byte(10).u32(0).byte(0).byte(10).u32(1).bytes(line).bytes(tail),  // a repeated field
      Enc().byte(4).byte(0).byte(10).u32(1).bytes(line).byte(1).byte(16).f64(5).byte(2).str("id").byte(3).str("c"),
      Enc().byte(4).byte(0).byte(5).u32(0).bytes(tail),  // an empty list of another kind
      oneLine(Enc().byte(0x21).byte(4).byte(0).str("A").byte(1).integer(1).byte(2).dbl(0).byte(3).integer(3)),
      Enc()
          .byte(4)
          .byte(0)
          .byte(10)
          .u32(1)
          .bytes(line)
          .byte(1)
          .byte(18)
          .f64(9e15)
          .byte(0)
          .byte(2)
          .str("id")
          .byte(3)
          .str(""),
      Enc().byte(4).byte(0).byte(10).u32(2).bytes(line),  // cut off
      // a line in the writer's order up to a quantity stored as a double, and one cut off in its numbers
      oneLine(Enc().byte(0x21).byte(4).byte(0).str("A").byte(1).dbl(1).byte(2).dbl(0.5).byte(3).dbl(3)),
      Enc().byte(4).byte(0).byte(10).u32(1).bytes(Bytes(line.begin(), line.end() - 9)),
      Enc().byte(4).byte(0).byte(10).u32(0xFFFFFFFF).bytes(line).bytes(tail),
      Enc()
          .byte(4)
          .byte(0)
          .byte(10)
          .u32(1)
          .bytes(line)
          .byte(1)
          .dateTime(5, false)
          .byte(2)
          .byte(4)
          .u32(2)
          .hex("C3 28")
          .byte(3)
          .str("c"),
  };
  // Nothing states which tables read and which fail: the value-by-value outcome is the reference.
  // The hex dump tells which table a failure belongs to.
  for (const Bytes& table : tables) EXPECT_EQ(read(table, true), read(table, false)) << hex(table);
}

// Lines read share one pooled copy of each name.
TEST_F(SaleDirectCodec, LinesReadShareOneCopyOfEachName) {
  const auto first = roundTrip(sale({SaleItem("Pan", 1, 0, 1), SaleItem("Leche", 1, 0, 1)}));
  const auto second = roundTrip(sale({SaleItem("Pan", 2, 0, 3)}));
  ASSERT_EQ(second->items().size(), 1u);
  // Addresses are compared, since equal text alone would not show sharing. `first` is still alive
  // here, so its name cannot have been freed and its address reused.
  EXPECT_EQ(&second->items()[0].productName(), &first->items()[0].productName());
  EXPECT_EQ(first->items()[1].productName(), "Leche");
}

// Names read recently are remembered by their length and their first and
// last bytes: names alike there must still read as themselves, and a
// malformed name alike there to a well-formed one must still be refused
// with the value-by-value path's error.
TEST_F(SaleDirectCodec, NamesAlikeAtBothEndsStayApart) {
  // All three are 27 bytes long and share their first twelve and last five bytes. The third
  // literal is split after \xA9 because the "ca" of "canela" are hex digits and would be taken
  // into the escape.
  const std::string names[] = {"Galletas de chocolate 200 g", "Galletas de vainilla  200 g",
                               "Galletas de \xC3\xA9"
                               "canela  200 g"};
  // In the second round each name comes back after the other two have been read, so a lookup that
  // stopped at length and end bytes could return the wrong one.
  for (int round = 0; round < 2; ++round) {
    for (const std::string& name : names) {
      const auto read = roundTrip(sale({SaleItem(name, 1, 0, 1)}));
      ASSERT_EQ(read->items().size(), 1u);
      EXPECT_EQ(read->items()[0].productName(), name);
    }
  }
  // The last name above with the second byte of its é broken.
  const Bytes malformed = Enc().hex("47 61 6C 6C 65 74 61 73 20 64 65 20 C3 28 63 61 6E 65 6C 61 20 20 32 30 30 20 67");
  // Built by hand as kind, length and bytes. It is 27 bytes long like the names above, and C3 must
  // be followed by a byte from 80 to BF, which 28 is not. The loop has to run first, so that the
  // well-formed lookalike has already been read.
  const Bytes name = Enc().byte(4).u32(static_cast<std::uint32_t>(malformed.size())).bytes(malformed);
  const Bytes line = Enc().byte(0x21).byte(4).byte(0).bytes(name).byte(1).dbl(1).byte(2).dbl(0).byte(3).integer(1);
  const Bytes tail = Enc().byte(1).dateTime(5, false).byte(2).str("id").byte(3).str("");
  const Bytes table = Enc().byte(4).byte(0).byte(10).u32(1).bytes(line).bytes(tail);
  const std::string expected = read(table, false);
  // Makes sure the reference really refuses the name; otherwise the comparison below could pass
  // with both paths accepting it.
  EXPECT_NE(expected.find("error"), std::string::npos) << expected;
  EXPECT_EQ(read(table, true), expected);
}

}  // namespace
