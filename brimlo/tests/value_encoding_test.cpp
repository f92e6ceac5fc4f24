// Byte-exact tests of the value and key encoding: BinaryWriterImpl and
// BinaryReaderImpl with the built-in codecs.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "adapters/builtin_adapters.h"
#include "brimlo/binary/binary_reader_impl.h"
#include "brimlo/binary/binary_writer_impl.h"
#include "brimlo/object/brimlo_list.h"
#include "brimlo/registry/type_registry.h"
#include "brimlo/util/errors.h"
#include "encoding_test_support.h"

namespace brimlo {
namespace {

using testing::hex;
using testing::toHex;

// Runs values through a writer or reader as hex text, so that expectations can be written as
// readable bytes. GoogleTest builds a new fixture for each test, so each one starts with a
// registry holding just the built-in adapters.
class ValueEncoding : public ::testing::Test {
 protected:
  ValueEncoding() { registerBuiltinAdapters(registry_); }

  std::string encode(const Value& value) {
    // A new writer for each call, so the result holds the bytes of this one value and nothing from
    // an earlier call.
    BinaryWriterImpl writer(registry_);
    writer.write(value);
    return toHex(writer.toBytes());
  }

  std::string encodeKey(const BoxKey& key) {
    BinaryWriterImpl writer(registry_);
    writer.writeKey(key);
    return toHex(writer.toBytes());
  }

  /// Decodes one value and checks that it used every byte.
  Value decode(std::string_view hexText) {
    const auto bytes = hex(hexText);
    BinaryReaderImpl reader(bytes.data(), bytes.size(), registry_);
    Value value = reader.read();
    // A non-fatal check, since the ASSERT_ macros return without a value and cannot be used in a
    // function that returns one. On leftover bytes the failure is recorded and the value is still
    // handed back.
    EXPECT_EQ(reader.availableBytes(), 0u) << hexText;
    return value;
  }

  TypeRegistryImpl registry_;
};

// The integer-as-float64 payload of a double, as hex.
std::string float64Hex(double d) {
  const auto bits = std::bit_cast<std::uint64_t>(d);
  std::vector<std::uint8_t> bytes;
  // Shifting takes the low byte first, whatever the byte order of the host. The bits of 1.0 are
  // 3FF0000000000000, which gives 00 00 00 00 00 00 F0 3F.
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  return toHex(bytes);
}

// A string value (id 4) holding the given UTF-8 bytes.
std::string stringValueHex(const char* utf8Hex) {
  // Only the lowest of the four count bytes is filled, so the payload may have at most 255 bytes.
  // "C3 A9" becomes "04 02 00 00 00 C3 A9".
  const auto count = static_cast<std::uint8_t>(hex(utf8Hex).size());
  return "04 " + toHex(std::vector<std::uint8_t>{count, 0, 0, 0}) + " " + utf8Hex;
}

// The hex text serves both as the expected output of the writer and as the input of the reader, so
// one entry tests both directions.
struct ValueCase {
  const char* name;
  Value value;
  const char* hex;
};

TEST_F(ValueEncoding, EveryKindEncodesExactlyAndReadsBack) {
  // A value is a one-byte id followed by its payload, and list, map and string counts take four
  // bytes, low byte first. Typed lists leave out the ids of their elements, so an integer costs 8
  // bytes in list 06 but 9 in list 0A. A big integer is a one-byte count and its decimal text: 03,
  // then "-12" as 2D 31 32. Date-time 12 ends with a UTC byte, which 10 does not have.
  const ValueCase cases[] = {
      {"null", Value(), "00"},
      {"integer 1", Value(1), "01 00 00 00 00 00 00 F0 3F"},
      {"integer 0", Value(0), "01 00 00 00 00 00 00 00 00"},
      {"integer -1", Value(-1), "01 00 00 00 00 00 00 F0 BF"},
      {"double 1.5", Value(1.5), "02 00 00 00 00 00 00 F8 3F"},
      {"true", Value(true), "03 01"},
      {"false", Value(false), "03 00"},
      {"empty string", Value(""), "04 00 00 00 00"},
      {"string abc", Value("abc"), "04 03 00 00 00 61 62 63"},
      {"string with e-acute", Value("\xC3\xA9"), "04 02 00 00 00 C3 A9"},
      {"byte array", Value(Bytes{1, 2, 255}), "05 03 00 00 00 01 02 FF"},
      {"integer list", Value(IntList{1, 2, 3}),
       "06 03 00 00 00  00 00 00 00 00 00 F0 3F  00 00 00 00 00 00 00 40  00 00 00 00 00 00 08 40"},
      {"double list", Value(DoubleList{1.5}), "07 01 00 00 00 00 00 00 00 00 00 F8 3F"},
      {"bool list", Value(BoolList{true, false}), "08 02 00 00 00 01 00"},
      {"string list", Value(StringList{"a", "bc"}), "09 02 00 00 00 01 00 00 00 61 02 00 00 00 62 63"},
      {"list of any kind holding integers", Value(ValueList{1, 2, 3}),
       "0A 03 00 00 00  01 00 00 00 00 00 00 F0 3F  01 00 00 00 00 00 00 00 40  01 00 00 00 00 00 00 08 40"},
      {"list of optional integers", Value(ValueList{1, nullptr}), "0A 02 00 00 00  01 00 00 00 00 00 00 F0 3F  00"},
      {"empty list", Value(ValueList{}), "0A 00 00 00 00"},
      {"map with an integer and a string key", Value(ValueMap{{1, "a"}, {"b", true}}),
       "0B 02 00 00 00  01 00 00 00 00 00 00 F0 3F  04 01 00 00 00 61  04 01 00 00 00 62  03 01"},
      {"nested list", Value(ValueList{Value(ValueList{Value()})}), "0A 01 00 00 00 0A 01 00 00 00 00"},
      {"date-time in UTC", Value(DateTime::fromMillisecondsSinceEpoch(1, true)), "12 00 00 00 00 00 00 F0 3F 01"},
      {"local date-time", Value(DateTime::fromMillisecondsSinceEpoch(-1)), "12 00 00 00 00 00 00 F0 BF 00"},
      {"date-time without time zone", Value(DateTimeWithoutTZ(DateTime::fromMillisecondsSinceEpoch(1))),
       "10 00 00 00 00 00 00 F0 3F"},
      {"big integer", Value(BigInt::parse("-12")), "11 03 2D 31 32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encode(c.value), toHex(hex(c.hex)));  // the fixture may group bytes with extra spaces
    const Value back = decode(c.hex);
    // Equality alone is not enough here: a DateTime and a DateTimeWithoutTZ of the same instant
    // compare equal, so a date-time read back as the wrong one of the two would go unnoticed.
    EXPECT_EQ(back.kind(), c.value.kind());
    EXPECT_EQ(back, c.value);
  }
}

TEST_F(ValueEncoding, KeysEncodeExactlyAndReadBack) {
  struct KeyCase {
    BoxKey key;
    const char* hex;
  };
  // Keys have their own layout, apart from that of values. A kind byte comes first, then either an
  // unsigned 32-bit integer, low byte first, or a one-byte count and the text. Integer 5 is
  // therefore 00 05 00 00 00 as a key, not a float64.
  const KeyCase cases[] = {
      {BoxKey(5), "00 05 00 00 00"},
      {BoxKey(0), "00 00 00 00 00"},
      {BoxKey(std::int64_t{4294967295}), "00 FF FF FF FF"},
      {BoxKey("abc"), "01 03 61 62 63"},
      {BoxKey(""), "01 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key.toString());
    // Compared with the fixture text as it stands, so the bytes in these cases must be separated
    // by exactly one space.
    EXPECT_EQ(encodeKey(c.key), c.hex);
    const auto bytes = hex(c.hex);
    BinaryReaderImpl reader(bytes.data(), bytes.size(), registry_);
    EXPECT_EQ(reader.readKey(), c.key);
  }
  const std::string longest(255, 'k');
  // Kind byte, count byte and 255 characters make 257 bytes. Each takes two hex digits and a
  // space, except that no space follows the last: 257 * 3 - 1 = 770.
  EXPECT_EQ(encodeKey(BoxKey(longest)).size(), (2 + 255) * 3 - 1);
}

TEST_F(ValueEncoding, IntegersTravelAsFloat64AndTruncateTowardZero) {
  // Above 2^53 a float64 cannot hold every integer. 2^53 + 1 lies halfway between two of them and
  // rounds to the even one, 2^53, so the written bytes already lack the last unit and reading
  // cannot bring it back.
  const std::int64_t twoTo53 = std::int64_t{1} << 53;
  EXPECT_EQ(encode(Value(twoTo53 + 1)), "01 00 00 00 00 00 00 40 43");
  EXPECT_EQ(decode(encode(Value(twoTo53 + 1))).asInt(), twoTo53);

  struct ReadCase {
    double stored;
    std::int64_t expected;
  };
  // Fractions lose their decimals, so -2.9 gives -2 and not -3. NaN becomes 0, and whatever lies
  // beyond the 64-bit range stops at its nearer end.
  const ReadCase cases[] = {
      {2.9, 2},
      {-2.9, -2},
      {-0.5, 0},
      // Payloads no integer write makes: defined results instead of undefined behaviour.
      {std::nan(""), 0},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<std::int64_t>::max()},
      {-std::numeric_limits<double>::infinity(), std::numeric_limits<std::int64_t>::min()},
      {1e300, std::numeric_limits<std::int64_t>::max()},
      {-9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
      // 2^63 is what the largest integer becomes as a float64.
      {9223372036854775808.0, std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(decode("01 " + float64Hex(c.stored)).asInt(), c.expected);
    // The same payload as a list with one element, because typed integer lists must convert
    // exactly as single integers do.
    EXPECT_EQ(decode("06 01 00 00 00 " + float64Hex(c.stored)).asIntList(), IntList{c.expected});
  }
  // Checks the helper itself against fixed bytes, since the inputs of the loop above were built
  // with it.
  EXPECT_EQ(float64Hex(2.9), "33 33 33 33 33 33 07 40");
  const std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  // The largest integer, 2^63 - 1, is written as 2^63. That is one too many for 64 bits, so the
  // reader clamps it and the original value comes back, although other large integers lose their
  // low bits.
  EXPECT_EQ(decode(encode(Value(largest))).asInt(), largest);
}

TEST_F(ValueEncoding, BooleanPayloadReadsAnyNonZeroByteAsTrue) {
  EXPECT_TRUE(decode("03 02").asBool());
  EXPECT_TRUE(decode("03 FF").asBool());
  EXPECT_FALSE(decode("03 00").asBool());
  // Three elements with the bytes 00, 02 and 01: the rule for single booleans holds in lists as
  // well.
  EXPECT_EQ(decode("08 03 00 00 00 00 02 01").asBoolList(), (BoolList{false, true, true}));
}

TEST_F(ValueEncoding, MapKeepsReadOrderAndLaterEqualKeyReplacesValueInPlace) {
  // The count says three entries, but the last repeats the key "z", so only two are left after
  // reading: "z" with its later value and 2.
  const Value map = decode(
      "0B 03 00 00 00"
      "  04 01 00 00 00 7A  01 00 00 00 00 00 00 F0 3F"  // "z": 1
      "  01 00 00 00 00 00 00 00 40  00"                 // 2: null
      "  04 01 00 00 00 7A  04 01 00 00 00 63");         // "z": "c"
  const ValueMap expected{{"z", "c"}, {2, nullptr}};
  EXPECT_EQ(map.asMap(), expected);
}

TEST_F(ValueEncoding, DateTimesStoreWholeMillisecondsRoundedDown) {
  struct Case {
    std::int64_t micros;
    const char* millisHex;
    std::int64_t millis;
  };
  // Division that truncates would turn -500 microseconds into 0 milliseconds. Rounding down gives
  // -1, and -1001 gives -2, while 1999 gives 1 either way.
  const Case cases[] = {
      {-500, "00 00 00 00 00 00 F0 BF", -1},
      {-1001, "00 00 00 00 00 00 00 C0", -2},
      {-1000, "00 00 00 00 00 00 F0 BF", -1},
      {1999, "00 00 00 00 00 00 F0 3F", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.micros);
    const DateTime utc = DateTime::fromMicrosecondsSinceEpoch(c.micros, true);
    EXPECT_EQ(encode(Value(utc)), std::string("12 ") + c.millisHex + " 01");
    // The part below a millisecond is lost for good: 1999 microseconds are read back as 1000, and
    // -500 as -1000.
    EXPECT_EQ(decode(encode(Value(utc))).asDateTime().microsecondsSinceEpoch(), c.millis * 1000);
    // The form without a time zone rounds the same way and ends right after the eight payload
    // bytes.
    EXPECT_EQ(encode(Value(DateTimeWithoutTZ(DateTime::fromMicrosecondsSinceEpoch(c.micros)))),
              std::string("10 ") + c.millisHex);
  }
}

TEST_F(ValueEncoding, DateTimeMillisecondsOutsideTheRangeAreARangeError) {
  // The limits themselves are still accepted, on both sides. They lie below 2^53, so the float64
  // values one millisecond beyond them are exact and not rounded back onto the limit.
  EXPECT_EQ(decode("12 " + float64Hex(8640000000000000.0) + " 01").asDateTime().millisecondsSinceEpoch(),
            8640000000000000);
  EXPECT_EQ(decode("10 " + float64Hex(-8640000000000000.0)).asDateTime().millisecondsSinceEpoch(), -8640000000000000);
  EXPECT_THROW(decode("12 " + float64Hex(8640000000000001.0) + " 00"), RangeError);
  EXPECT_THROW(decode("10 " + float64Hex(-8640000000000001.0)), RangeError);
  EXPECT_THROW(decode("10 " + float64Hex(1e300)), RangeError);

  // What could not be read back is not written either.
  const auto beyond = DateTime::fromMicrosecondsSinceEpoch(8640000000000001000, true);
  // This instant is a whole millisecond above the limit. It can be built from microseconds without
  // an error, so the writer has to do the refusing.
  EXPECT_THROW(encode(Value(beyond)), RangeError);
  // One microsecond below the lower limit is enough: rounding down gives -8640000000000001
  // milliseconds, which is out of range. The check therefore has to look at the rounded value.
  EXPECT_THROW(encode(Value(DateTimeWithoutTZ(DateTime::fromMicrosecondsSinceEpoch(-8640000000000000001)))),
               RangeError);
  EXPECT_EQ(encode(Value(DateTime::fromMicrosecondsSinceEpoch(-8640000000000000000, true))),
            "12 " + float64Hex(-8640000000000000.0) + " 01");
}

TEST_F(ValueEncoding, BigIntegersUpTo255DigitsRoundTrip) {
  // A sign and 254 digits are 255 characters, the most that the one-byte count can express. The
  // sign uses up one of them.
  const std::string longest = "-" + std::string(254, '9');
  const Value value(BigInt::parse(longest));
  const std::string encoded = encode(value);
  // The first three bytes: the id, the count 255 as FF, and the minus sign as 2D.
  EXPECT_EQ(encoded.substr(0, 8), "11 FF 2D");
  EXPECT_EQ(decode(encoded), value);
  EXPECT_EQ(decode("11 01 30").asBigInt().toString(), "0");
  EXPECT_THROW(decode("11 02 31 41"), TypeFailure);  // "1A" is no decimal integer
}

// Values the format cannot hold are refused with a BrimloError while
// encoding, so a batch containing one is never written.
TEST_F(ValueEncoding, WriterRefusesWhatTheFormatCannotHold) {
  // The write step is a function because some cases refuse a key and others a value, and each has
  // to call a different method of the writer.
  struct Case {
    const char* name;
    std::function<void(BinaryWriterImpl&)> write;
    const char* message;
  };
  const Case cases[] = {
      {"negative integer key", [](auto& w) { w.writeKey(BoxKey(-1)); },
       "Integer keys need to be in the range 0 - 4294967295, got -1."},
      {"integer key above 32 bits", [](auto& w) { w.writeKey(BoxKey(std::int64_t{4294967296})); },
       "Integer keys need to be in the range 0 - 4294967295, got 4294967296."},
      {"string key of 256 bytes", [](auto& w) { w.writeKey(BoxKey(std::string(256, 'k'))); },
       "String keys need to be at most 255 UTF-8 bytes long, got 256 bytes."},
      {"string key of 128 two-byte characters",
       [](auto& w) {
         // This key has only 128 characters but 256 bytes. A limit that counted characters would
         // let it through, and its length would not fit the single count byte.
         std::string key;
         for (int i = 0; i < 128; ++i) key += "\xC3\xA9";
         w.writeKey(BoxKey(key));
       },
       "String keys need to be at most 255 UTF-8 bytes long, got 256 bytes."},
      {"big integer of 256 characters", [](auto& w) { w.write(Value(BigInt::parse(std::string(256, '7')))); },
       "Big integers need to have at most 255 characters in decimal, got 256."},
      {"string that is not UTF-8", [](auto& w) { w.write(Value("ab\xFF")); },
       "Cannot write a string that is not valid UTF-8 (malformed byte at position 2)."},
      {"string key that is not UTF-8", [](auto& w) { w.writeKey(BoxKey("\xC3")); },
       "Cannot write a string that is not valid UTF-8 (malformed byte at position 0)."},
      {"string in a string list that is not UTF-8",
       [](auto& w) {
         // The reported position counts from the start of the bad element, not from the start of
         // the list, hence 0 although "ok" comes before it.
         w.write(Value(StringList{"ok", "\xED\xA0\x80"}));
       },
       "Cannot write a string that is not valid UTF-8 (malformed byte at position 0)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryWriterImpl writer(registry_);
    try {
      c.write(writer);
      // Reached only if the write returns normally. An exception of a type other than BrimloError
      // is not caught here and fails the test as well.
      ADD_FAILURE() << "no error";
    } catch (const BrimloError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(ValueEncoding, KeyRefusalLeavesNoByteOfTheKey) {
  BinaryWriterImpl writer(registry_);
  // A byte that is already in the buffer shows both that a refused key adds nothing, not even its
  // kind byte, and that it leaves earlier output alone.
  writer.writeByte(7);
  EXPECT_THROW(writer.writeKey(BoxKey(-1)), BrimloError);
  EXPECT_THROW(writer.writeKey(BoxKey(std::string(300, 'x'))), BrimloError);
  EXPECT_EQ(toHex(writer.toBytes()), "07");
}

TEST_F(ValueEncoding, ValueWithoutCodecIsRefusedWithItsTypeName) {
  // With no adapters registered, DateTime and BigInt fail although they work through registry_:
  // their codecs come from registerBuiltinAdapters. A list needs none, so the last case gets as
  // far as its element and names BigInt.
  TypeRegistryImpl empty;
  const std::pair<Value, std::string> cases[] = {
      {Value(std::make_shared<testing::Point>(1, 2)), "Point"},
      {Value(DateTime::now()), "DateTime"},
      {Value(BigInt(5)), "BigInt"},
      {Value(ValueList{Value(BigInt(5))}), "BigInt"},
  };
  for (const auto& [value, typeName] : cases) {
    BinaryWriterImpl writer(empty);
    try {
      writer.write(value);
      ADD_FAILURE() << typeName << ": no error";
    } catch (const BrimloError& e) {
      EXPECT_EQ(e.message(), "Cannot write, unknown type: " + typeName + ". Did you forget to register an adapter?");
    }
  }
}

TEST_F(ValueEncoding, NestingIsBoundedOnBothSides) {
  Value deep;
  // Each turn wraps the value so far in a list of one element, ending with 600 lists around a
  // null.
  for (int i = 0; i < 600; ++i) deep = Value(ValueList{deep});
  BinaryWriterImpl writer(registry_);
  EXPECT_THROW(writer.write(deep), BrimloError);

  // 512 levels are fine on both sides.
  Value allowed;
  // The innermost null counts as a level too, so 511 lists around it make exactly 512.
  for (int i = 0; i < 511; ++i) allowed = Value(ValueList{allowed});
  EXPECT_EQ(decode(encode(allowed)), allowed);

  // A crafted payload 600 lists deep is refused instead of exhausting the stack.
  std::string crafted;
  // Each piece is the header of a list with one element, so the next header is that element. The
  // 00 added after the loop is the null in the middle.
  for (int i = 0; i < 600; ++i) crafted += "0A 01 00 00 00 ";
  crafted += "00";
  try {
    decode(crafted);
    ADD_FAILURE() << "no error";
  } catch (const BrimloError& e) {
    EXPECT_STREQ(e.what(), "Values are nested deeper than 512 levels. Frame might be corrupted.");
  }
}

TEST_F(ValueEncoding, UnknownTypeIdsAndKeyKindsAreReadErrors) {
  // The ids in use here end at 0C (12) and go on from 10 to 12 (16 to 18), so 13 to 15 fall in the
  // gap and 19 is the first one above.
  for (int id : {13, 14, 15, 19, 31, 32, 255}) {
    SCOPED_TRACE(id);
    try {
      decode(toHex(std::vector<std::uint8_t>{static_cast<std::uint8_t>(id)}));
      ADD_FAILURE() << "no error";
    } catch (const BrimloError& e) {
      EXPECT_EQ(e.message(),
                "Cannot read, unknown typeId: " + std::to_string(id) + ". Did you forget to register an adapter?");
    }
  }
  // The kind byte of a key is not a value id: 02 introduces a double as a value, but as a key only
  // 00 and 01 are known.
  for (const char* key : {"02 00", "FF"}) {
    const auto bytes = hex(key);
    BinaryReaderImpl reader(bytes.data(), bytes.size(), registry_);
    try {
      reader.readKey();
      ADD_FAILURE() << "no error";
    } catch (const BrimloError& e) {
      EXPECT_STREQ(e.what(), "Unsupported key type. Frame might be corrupted.");
    }
  }
}

TEST_F(ValueEncoding, ReadingPastTheEndIsARangeError) {
  // Each entry stops short in a different place, yet all must give the same error. The 07 entry
  // announces two doubles, 16 bytes, and brings 8. The 08 entry announces 2147483647 booleans and
  // brings one.
  const char* truncated[] = {
      "",                      // no id
      "01 00 00 00",           // integer cut off
      "03",                    // boolean without its byte
      "04 05 00 00 00 61 62",  // string shorter than its count
      "05 02 00 00 00 01",     // byte list cut off
      "06 FF FF FF FF",        // huge count: refused before anything is allocated
      "07 02 00 00 00 00 00 00 00 00 00 F0 3F",
      "08 FF FF FF 7F 01",
      "09 02 00 00 00 01 00 00 00 61",  // second string missing
      "0A FF FF FF FF 00",              // elements missing
      "0B 01 00 00 00 00",              // map value missing
      "0C 01 00 00 00 05 62 6F 78",     // BrimloList name cut off
      "0C 01 00 00 00 01 62",           // BrimloList key missing
      "11 03 31 32",                    // big integer text cut off
      "12 00 00 00 00 00 00 F0 3F",     // date-time without its UTC byte
  };
  for (const char* h : truncated) {
    SCOPED_TRACE(h);
    try {
      decode(h);
      ADD_FAILURE() << "no error";
    } catch (const RangeError& e) {
      EXPECT_STREQ(e.what(), "Not enough bytes available.");
    }
  }
}

TEST_F(ValueEncoding, StringsDecodeStrictly) {
  const char* malformed[] = {
      "C3",           // cut-off sequence
      "C0 80",        // overlong NUL
      "E0 80 AF",     // overlong '/'
      "F0 80 80 AF",  // overlong '/', four bytes
      "ED A0 80",     // surrogate U+D800
      "ED BF BF",     // surrogate U+DFFF
      "F4 90 80 80",  // above U+10FFFF
      "80",           // lone continuation byte
      "61 FF",        // byte that never occurs
      "E2 28 A1",     // continuation expected
  };
  for (const char* bytes : malformed) {
    SCOPED_TRACE(bytes);
    // The count put in front matches the payload, so the string is complete and only its content
    // can cause the error.
    EXPECT_THROW(decode(stringValueHex(bytes)), DecodingError);
  }
  // Mostly the first and last code points of each sequence length, with U+D7FF and U+E000 on
  // either side of the surrogates. A check that is too strict by one would fail here.
  const char* wellFormed[] = {"7F",       "C2 80",    "DF BF",       "E0 A0 80",    "ED 9F BF",
                              "EE 80 80", "EF BF BF", "F0 90 80 80", "F0 9F 98 80", "F4 8F BF BF"};
  for (const char* bytes : wellFormed) {
    SCOPED_TRACE(bytes);
    const auto payload = hex(bytes);
    EXPECT_EQ(decode(stringValueHex(bytes)).asString(), std::string(payload.begin(), payload.end()));
  }
}

TEST_F(ValueEncoding, BrimloListReadsAsBoxNameAndKeys) {
  // Two keys are announced first, then comes the box name with a one-byte count: 05 and "sales".
  // Each key follows in the key layout: 00 07 00 00 00 is the integer 7, and 01 01 61 is the text
  // "a".
  const Value value = decode("0C 02 00 00 00 05 73 61 6C 65 73  00 07 00 00 00  01 01 61");
  const auto& list = value.asBrimloList();
  EXPECT_EQ(list->boxName(), "sales");
  // Has to be fatal, because the next line dereferences the optional.
  ASSERT_TRUE(list->keysFromDisk().has_value());
  EXPECT_EQ(*list->keysFromDisk(), (std::vector<BoxKey>{BoxKey(7), BoxKey("a")}));

  const auto bytes = hex("0C 01 00 00 00 01 62 02 00");
  BinaryReaderImpl reader(bytes.data(), bytes.size(), registry_);
  EXPECT_THROW(reader.read(), BrimloError);  // key kind 2
}

TEST_F(ValueEncoding, BufferGrowsToThePowerOfTwoAboveTwiceTheNeed) {
  BinaryWriterImpl writer(registry_);
  EXPECT_EQ(writer.capacity(), 4096u);
  // With false as the second argument no count is written, so the string takes exactly 4090 bytes
  // and still fits the first buffer.
  writer.writeString(std::string(4090, 'a'), false);
  EXPECT_EQ(writer.capacity(), 4096u);
  writer.writeDouble(1.0);  // 4098 needed: 8196 -> 16384
  EXPECT_EQ(writer.capacity(), 16384u);
  ASSERT_EQ(writer.toBytes().size(), 4098u);
  // The last byte of the string is still in place after the buffer was replaced by a larger one,
  // and the double follows it directly.
  EXPECT_EQ(writer.toBytes()[4089], 'a');
  EXPECT_EQ(toHex(writer.toBytes().subspan(4090)), "00 00 00 00 00 00 F0 3F");

  BinaryWriterImpl fresh(registry_);
  fresh.writeString(std::string(5000, 'b'), false);
  // The rule also holds when the first write is already too large: 5000 doubled is 10000, and the
  // next power of two is 16384.
  EXPECT_EQ(fresh.capacity(), 16384u);
  EXPECT_EQ(fresh.toBytes().size(), 5000u);

  BinaryWriterImpl lists(registry_);
  lists.write(Value(IntList(1000, 7)));  // 5 + 8000 bytes: 16010 -> 16384
  EXPECT_EQ(lists.capacity(), 16384u);
  EXPECT_EQ(decode(toHex(lists.toBytes())).asIntList(), IntList(1000, 7));
}

TEST_F(ValueEncoding, ReaderLimitConfinesReads) {
  const auto bytes = hex("01 02 03 04 05");
  BinaryReaderImpl reader(bytes.data(), bytes.size(), registry_);
  reader.skip(1);
  // Confines reading to the next two bytes, 02 and 03, although four are left in the buffer.
  reader._limitAvailableBytes(2);
  EXPECT_EQ(reader.availableBytes(), 2u);
  // The buffer still has the four bytes this needs, so the limit alone refuses the read. The
  // position stays where it was, which is why the next line reads 2.
  EXPECT_THROW(reader.readUint32(), RangeError);
  EXPECT_EQ(reader.readByte(), 2);
  // One byte is left under the current limit, so a new limit of two would reach past it and is
  // refused.
  EXPECT_THROW(reader._limitAvailableBytes(2), RangeError);
  reader._resetLimit();
  // Two of the five bytes are used. With the limit gone, the rest of the buffer can be read again.
  EXPECT_EQ(reader.availableBytes(), 3u);
  // A refused skip does not move the position either, otherwise skipping the remaining three would
  // fail.
  EXPECT_THROW(reader.skip(4), RangeError);
  reader.skip(3);
  EXPECT_EQ(reader.usedBytes(), 5u);
}

}  // namespace
}  // namespace brimlo
