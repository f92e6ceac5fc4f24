// The in-memory value types: DateTime, BigInt, Value and the key order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "brimlo/util/box_key.h"
#include "brimlo/util/errors.h"
#include "brimlo/util/value.h"
#include "encoding_test_support.h"

namespace brimlo {
namespace {

TEST(DoubleToString, ShortestRoundTripDigitsInEveryNotation) {
  struct Case {
    double value;
    const char* text;
  };
  // Magnitudes from 1e-6 up to but not including 1e21 are written out, with ".0" added to whole
  // numbers, and others get an exponent with its sign and no ".0". The digits are the fewest that
  // read back as the same double: 0.1 + 0.2 needs seventeen, 5e-324 just one. Negative zero keeps
  // its sign.
  const Case cases[] = {
      {5.0, "5.0"},
      {-5.0, "-5.0"},
      {1.5, "1.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456789.0, "123456789.0"},
      {9007199254740992.0, "9007199254740992.0"},
      {1e20, "100000000000000000000.0"},
      {1.5e20, "150000000000000000000.0"},
      {1e21, "1e+21"},
      {1.25e21, "1.25e+21"},
      {0.000001, "0.000001"},
      {0.0000015, "0.0000015"},
      {1e-7, "1e-7"},
      {-1.2345e-7, "-1.2345e-7"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
      {std::nan(""), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(doubleToString(c.value), c.text) << c.text;
}

TEST(DateTime, MillisecondsRoundTowardNegativeInfinity) {
  // Integer division in C++ truncates toward zero and would give 0 for -1 and -500. Rounding down
  // gives -1 for both, so an instant just before the epoch is not mixed up with the epoch itself.
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {0, 0}, {999, 0}, {1000, 1}, {-1, -1}, {-500, -1}, {-1000, -1}, {-1001, -2},
  };
  for (const auto& [micros, millis] : cases) {
    EXPECT_EQ(DateTime::fromMicrosecondsSinceEpoch(micros).millisecondsSinceEpoch(), millis) << micros;
  }
}

TEST(DateTime, MillisecondConstructionChecksTheRange) {
  // At the limit the microseconds are 8.64e18, which still fits in 64 bits, whose largest value is
  // about 9.22e18.
  EXPECT_EQ(DateTime::fromMillisecondsSinceEpoch(8640000000000000, true).microsecondsSinceEpoch(), 8640000000000000000);
  EXPECT_EQ(DateTime::fromMillisecondsSinceEpoch(-8640000000000000).microsecondsSinceEpoch(), -8640000000000000000);
  EXPECT_THROW(DateTime::fromMillisecondsSinceEpoch(8640000000000001), RangeError);
  EXPECT_THROW(DateTime::fromMillisecondsSinceEpoch(-8640000000000001), RangeError);
  // Multiplying this by 1000 would overflow, so the range has to be checked before the conversion
  // to microseconds.
  EXPECT_THROW(DateTime::fromMillisecondsSinceEpoch(std::numeric_limits<std::int64_t>::min()), RangeError);
}

TEST(DateTime, UtcFieldsAndTextAcrossTheWholeRange) {
  struct Case {
    std::int64_t micros;
    DateTime::Fields fields;
    const char* text;
  };
  // The last field is the weekday, counted from Monday as 1: the epoch was a Thursday, 4. One
  // microsecond before it belongs to the previous day, so the split into days must round down. In
  // the text, microseconds appear only when they are not zero, and years of more than four digits
  // get a sign and six digits.
  const Case cases[] = {
      {0, {1970, 1, 1, 0, 0, 0, 0, 0, 4}, "1970-01-01 00:00:00.000Z"},
      {-1, {1969, 12, 31, 23, 59, 59, 999, 999, 3}, "1969-12-31 23:59:59.999999Z"},
      {951782400123000, {2000, 2, 29, 0, 0, 0, 123, 0, 2}, "2000-02-29 00:00:00.123Z"},
      {1709298309123456, {2024, 3, 1, 13, 5, 9, 123, 456, 5}, "2024-03-01 13:05:09.123456Z"},
      {8640000000000000000, {275760, 9, 13, 0, 0, 0, 0, 0, 6}, "+275760-09-13 00:00:00.000Z"},
      {-8640000000000000000, {-271821, 4, 20, 0, 0, 0, 0, 0, 2}, "-271821-04-20 00:00:00.000Z"},
      {-62135596800000000, {1, 1, 1, 0, 0, 0, 0, 0, 1}, "0001-01-01 00:00:00.000Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const DateTime t = DateTime::fromMicrosecondsSinceEpoch(c.micros, true);
    // Taken once and compared member by member, so that a failure names the field that is wrong.
    const auto f = t.fields();
    EXPECT_EQ(f.year, c.fields.year);
    EXPECT_EQ(f.month, c.fields.month);
    EXPECT_EQ(f.day, c.fields.day);
    EXPECT_EQ(f.hour, c.fields.hour);
    EXPECT_EQ(f.minute, c.fields.minute);
    EXPECT_EQ(f.second, c.fields.second);
    EXPECT_EQ(f.millisecond, c.fields.millisecond);
    EXPECT_EQ(f.microsecond, c.fields.microsecond);
    EXPECT_EQ(f.weekday, c.fields.weekday);
    EXPECT_EQ(t.toString(), c.text);
  }
}

#ifndef _WIN32
/// Runs the test body in a fixed time zone (Madrid: UTC+1, summer UTC+2).
class InMadrid : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copies the text, because the pointer from getenv may no longer be valid after setenv. If TZ
    // is not set, saved_ stays empty.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    // In this POSIX notation the offset is what must be added to local time to get UTC, so -1
    // means one hour ahead of UTC. Summer time runs from the last Sunday of March to the last
    // Sunday of October. The rules are in the text itself, so the test does not depend on an
    // installed time zone database.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // Makes the C library take over the new TZ. The same call is needed after TZ is restored, or
    // later tests could keep running in this zone.
    tzset();
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      // A variable that was not set must be removed again, since an empty TZ is not the same as
      // none.
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // The value of TZ before the test, or nothing if there was none. SetUp fills it and TearDown
  // reads it.
  std::optional<std::string> saved_;
};

TEST_F(InMadrid, LocalTimesFollowTheMachinesTimeZone) {
  const DateTime winter = DateTime::local(2024, 3, 1, 13, 5, 9, 123);
  EXPECT_EQ(winter.microsecondsSinceEpoch(), 1709294709123000);  // 12:05:09.123 UTC
  EXPECT_FALSE(winter.isUtc());
  // A local time has no mark after it, while a UTC time ends in "Z".
  EXPECT_EQ(winter.toString(), "2024-03-01 13:05:09.123");

  // The fields left out after the hour count as zero. In July the zone is two hours ahead of UTC,
  // in the winter case above only one.
  const DateTime summer = DateTime::local(2024, 7, 1, 12);
  EXPECT_EQ(summer.microsecondsSinceEpoch(), 1719828000000000);  // 10:00 UTC
  const auto f = summer.fields();
  EXPECT_EQ(f.hour, 12);
  EXPECT_EQ(f.weekday, 1);

  // The same instant shown in UTC.
  EXPECT_EQ(DateTime::fromMicrosecondsSinceEpoch(summer.microsecondsSinceEpoch(), true).fields().hour, 10);
}
#endif

TEST(DateTime, NowIsLocalAndCurrent) {
  const DateTime now = DateTime::now();
  EXPECT_FALSE(now.isUtc());
  const std::int64_t seconds = static_cast<std::int64_t>(std::time(nullptr));
  // The two clocks are read one after the other, so a second may turn over in between. The margin
  // of two seconds absorbs this.
  EXPECT_LE(std::llabs(now.microsecondsSinceEpoch() / 1000000 - seconds), 2);
}

TEST(BigInt, ParseGivesTheCanonicalDecimalText) {
  // Leading zeros and a plus sign disappear, and "-0" becomes "0", so equal numbers have equal
  // texts. The long entry has 30 digits, far more than 64 bits can hold.
  const std::pair<const char*, const char*> valid[] = {
      {"0", "0"},   {"-0", "0"},    {"+12", "12"},
      {"007", "7"}, {"-007", "-7"}, {"123456789012345678901234567890", "123456789012345678901234567890"},
  };
  for (const auto& [text, canonical] : valid) EXPECT_EQ(BigInt::parse(text).toString(), canonical) << text;
  // A sign needs at least one digit after it, and nothing but decimal digits may follow: no
  // spaces, no hexadecimal prefix, no decimal point.
  for (const char* text : {"", "-", "+", "1a", " 1", "1 ", "0x10", "1.0", "--1"}) {
    EXPECT_THROW(BigInt::parse(text), TypeFailure) << '"' << text << '"';
  }
  EXPECT_EQ(BigInt(-42).toString(), "-42");
}

TEST(ValueAccess, WrongKindIsATypeFailure) {
  EXPECT_EQ(Value(3).asInt(), 3);
  try {
    (void)Value(1).asDouble();
    ADD_FAILURE() << "no error";
  } catch (const TypeFailure& e) {
    EXPECT_STREQ(e.what(), "Expected a value of type 'double', got 'int'.");
  }
  EXPECT_THROW((void)Value("a").asInt(), TypeFailure);
  EXPECT_THROW((void)Value().asString(), TypeFailure);
  // A typed integer list is a kind of its own and is not handed out as a list of any kind.
  EXPECT_THROW((void)Value(IntList{1}).asList(), TypeFailure);
  EXPECT_THROW((void)Value(5).asDateTime(), TypeFailure);
  EXPECT_THROW((void)Value(5).asRecord(), TypeFailure);
  // The one accessor here that accepts a second kind: asDateTime also reads a DateTimeWithoutTZ.
  EXPECT_EQ(Value(DateTimeWithoutTZ(DateTime::fromMicrosecondsSinceEpoch(7))).asDateTime().microsecondsSinceEpoch(), 7);
}

TEST(ValueText, TypeNamesAndTextForms) {
  // Inside brimlo, testing:: means the project's own test helpers. GoogleTest's namespace needs
  // the leading ::, as in ::testing::Test.
  const auto point = std::make_shared<testing::Point>(1, 2);
  struct Case {
    Value value;
    const char* typeName;
    const char* text;
  };
  // Strings appear without quotes, inside lists and maps too. Doubles keep their ".0" there, so 5
  // and 5.0 can be told apart in the text. A record shows only its type name, not its content.
  const Case cases[] = {
      {Value(), "Null", "null"},
      {Value(5), "int", "5"},
      {Value(5.0), "double", "5.0"},
      {Value(false), "bool", "false"},
      {Value("abc"), "String", "abc"},
      {Value(Bytes{1, 2}), "Uint8List", "[1, 2]"},
      {Value(IntList{1, 2}), "List<int>", "[1, 2]"},
      {Value(DoubleList{1.0, 0.5}), "List<double>", "[1.0, 0.5]"},
      {Value(BoolList{true}), "List<bool>", "[true]"},
      {Value(StringList{"a", "b"}), "List<String>", "[a, b]"},
      {Value(ValueList{1, 2.5, "a", nullptr}), "List<dynamic>", "[1, 2.5, a, null]"},
      {Value(ValueMap{{1, "a"}, {"b", ValueList{}}}), "Map<dynamic, dynamic>", "{1: a, b: []}"},
      {Value(DateTime::fromMicrosecondsSinceEpoch(0, true)), "DateTime", "1970-01-01 00:00:00.000Z"},
      {Value(BigInt(12)), "BigInt", "12"},
      {Value(point), "Point", "Instance of 'Point'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.typeName(), c.typeName);
    EXPECT_EQ(c.value.toString(), c.text);
  }
  EXPECT_EQ(Value(DateTimeWithoutTZ()).typeName(), "DateTimeWithoutTZ");
}

TEST(ValueEquality, ContentForDataIdentityForRecords) {
  const auto point = std::make_shared<testing::Point>(1, 2);
  // Besides equal content, some pairs differ in form: 0.0 and -0.0 have different bits, and the
  // two date-time kinds are equal for the same instant when neither is UTC.
  const std::pair<Value, Value> equal[] = {
      {Value(), Value(nullptr)},
      {Value(1), Value(std::int64_t{1})},
      {Value(0.0), Value(-0.0)},
      {Value(ValueList{1, "a"}), Value(ValueList{1, "a"})},
      {Value(ValueMap{{1, 2}}), Value(ValueMap{{1, 2}})},
      {Value(IntList{1}), Value(IntList{1})},
      {Value(DateTime::fromMicrosecondsSinceEpoch(5)),
       Value(DateTimeWithoutTZ(DateTime::fromMicrosecondsSinceEpoch(5)))},
      {Value(BigInt::parse("10")), Value(BigInt(10))},
      {Value(point), Value(point)},
  };
  for (const auto& [a, b] : equal) {
    EXPECT_EQ(a, b) << a.toString();
    // Equal values must have equal hashes, or a hash table could fail to find a key that is there.
    // A hash over the raw bits of a double would break this for 0.0 and -0.0.
    EXPECT_EQ(hashValue(a), hashValue(b)) << a.toString();
  }
  // The kind counts, so 1 is not 1.0, and so do list order and the UTC flag of a date-time. Two
  // points with the same coordinates differ because records compare by identity. Hashes are not
  // compared here, since different values may share one.
  const std::pair<Value, Value> different[] = {
      {Value(1), Value(1.0)},
      {Value(IntList{1}), Value(ValueList{1})},
      {Value(ValueList{1, 2}), Value(ValueList{2, 1})},
      {Value("a"), Value()},
      {Value(DateTime::fromMicrosecondsSinceEpoch(5, true)), Value(DateTime::fromMicrosecondsSinceEpoch(5))},
      {Value(point), Value(std::make_shared<testing::Point>(1, 2))},
  };
  for (const auto& [a, b] : different) EXPECT_NE(a, b) << a.toString();
}

TEST(KeyOrder, IntegersBeforeTextsThenByValue) {
  std::vector<BoxKey> keys{BoxKey("b"), BoxKey(10), BoxKey("a"), BoxKey(2), BoxKey(-1), BoxKey("")};
  // The comparator returns a negative, zero or positive number, while std::sort wants a yes or no
  // for "comes before", hence the test against zero.
  std::sort(keys.begin(), keys.end(), [](const BoxKey& a, const BoxKey& b) { return defaultKeyComparator(a, b) < 0; });
  // Integers sort as numbers, so 2 comes before 10, and even the empty text follows all of them.
  const std::vector<BoxKey> expected{BoxKey(-1), BoxKey(2), BoxKey(10), BoxKey(""), BoxKey("a"), BoxKey("b")};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(defaultKeyComparator(BoxKey(7), BoxKey(7)), 0);
  EXPECT_EQ(defaultKeyComparator(BoxKey("x"), BoxKey("x")), 0);
}

// A text key keeps its text behind a pointer: copies must be deep and an
// integer key must never equal a text key, whatever the integer.
TEST(Keys, TextAndIntegerKeysStayApartThroughCopiesAndMoves) {
  BoxKey text("a text key longer than a short string");
  BoxKey copy = text;
  BoxKey assigned(3);
  assigned = text;
  EXPECT_EQ(copy, text);
  EXPECT_EQ(assigned, text);
  // The two texts lie at different addresses, so the copy has storage of its own and does not
  // share the original's.
  EXPECT_NE(&copy.asString(), &text.asString());
  BoxKey moved = std::move(copy);
  EXPECT_EQ(moved.asString(), "a text key longer than a short string");
  // Puts an integer over a key that holds a text, the reverse of the assignment above, so both
  // changes of kind are covered.
  assigned = BoxKey(5);
  EXPECT_TRUE(assigned.isInt());
  EXPECT_EQ(assigned.asInt(), 5);

  EXPECT_NE(BoxKey(0), BoxKey(""));
  EXPECT_NE(BoxKey(""), BoxKey(0));
  EXPECT_NE(BoxKey(0), BoxKey("0"));
  EXPECT_EQ(BoxKey(""), BoxKey(std::string()));
  EXPECT_EQ(BoxKey(), BoxKey(0));
  EXPECT_THROW(BoxKey("x").asInt(), std::bad_variant_access);
  EXPECT_THROW(BoxKey(1).asString(), std::bad_variant_access);
  // A key made from a literal and one made from a std::string must hash alike, because they are
  // equal.
  EXPECT_EQ(std::hash<BoxKey>{}(BoxKey("k")), std::hash<BoxKey>{}(BoxKey(std::string("k"))));
}

// A key is one word: integers of 63 bits stand in it, wider ones behind a
// pointer like a text. Every 64-bit integer must come back as it went in,
// equal to itself however it was made, and in order with the others.
TEST(Keys, EveryIntegerKeepsItsValueThroughCopiesMovesAndOrder) {
  static_assert(sizeof(BoxKey) == sizeof(std::uint64_t));
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // With 63 bits the range is -2^62 to 2^62 - 1. The values on both sides of each end test the
  // switch between the two ways of storing: -kEdge and kEdge - 1 still fit in the word, -kEdge - 1
  // and kEdge do not.
  constexpr std::int64_t kEdge = std::int64_t{1} << 62;
  const std::vector<std::int64_t> values{kMin, kMin + 1,  -kEdge - 1, -kEdge,    -kEdge + 1, -1,   0,
                                         1,    kEdge - 1, kEdge,      kEdge + 1, kMax - 1,   kMax, 4294967295};
  for (std::int64_t v : values) {
    const BoxKey key(v);
    BoxKey copy = key;
    // Starts as a text, so the assignment has to replace the kind as well as the value.
    BoxKey assigned("texto");
    assigned = key;
    BoxKey moved = std::move(copy);
    // The casts give all three pointers the same type. Without them the list would mix const and
    // non-const pointers, and its element type could not be deduced.
    for (const BoxKey* k : {&key, static_cast<const BoxKey*>(&assigned), static_cast<const BoxKey*>(&moved)}) {
      EXPECT_TRUE(k->isInt()) << v;
      EXPECT_EQ(k->asInt(), v);
      EXPECT_EQ(*k, BoxKey(v));
      // The hash depends on the number alone, not on how the key stores it.
      EXPECT_EQ(std::hash<BoxKey>{}(*k), std::hash<std::int64_t>{}(v));
      EXPECT_THROW(k->asString(), std::bad_variant_access);
    }
    EXPECT_EQ(key.toString(), std::to_string(v));
    EXPECT_NE(key, BoxKey(std::to_string(v)));
  }
  // Compares every pair, including each value with itself. The expected result comes from two
  // comparisons because a - b would overflow, for example for kMax and kMin.
  for (std::int64_t a : values)
    for (std::int64_t b : values)
      EXPECT_EQ(defaultKeyComparator(BoxKey(a), BoxKey(b)), (a > b) - (a < b)) << a << " " << b;
  EXPECT_EQ(BoxKey(std::uint32_t{4294967295}), BoxKey(std::int64_t{4294967295}));
}

// Texts sort by UTF-16 code units: a character above U+FFFF (a surrogate pair
// D800..DBFF first) sorts before U+E000..U+FFFF, unlike byte or code point order.
TEST(KeyOrder, TextsCompareByUtf16CodeUnits) {
  // The same text in both encodings. The UTF-16 form is only the reference: comparing
  // std::u16string goes code unit by code unit, which is the order compareUtf16 must reproduce
  // from the UTF-8 bytes.
  struct Text {
    std::string utf8;
    std::u16string utf16;
  };
  const std::vector<Text> texts = {
      {"", u""},
      {"a", u"a"},
      {"ab", u"ab"},
      {"abc", u"abc"},
      {"b", u"b"},
      {"\xC3\xA9", u"\u00E9"},              // é
      {"\xC3\xAA", u"\u00EA"},              // ê, shares the lead byte with é
      {"\xE2\x82\xAC", u"\u20AC"},          // €
      {"\xEE\x80\x80", u"\uE000"},          // private use, after the surrogates
      {"\xEF\xBF\xBD", u"\uFFFD"},          // replacement character
      {"\xF0\x90\x80\x80", u"\U00010000"},  // first supplementary character
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // emoji
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},  // last code point
      {"x\xF0\x9F\x98\x80", u"x\U0001F600"},
      {"x\xEF\xBF\xBD", u"x\uFFFD"},
      {"x\xEF\xBF\xBDz", u"x\uFFFDz"},
  };
  for (const auto& a : texts) {
    for (const auto& b : texts) {
      const int expected = (a.utf16 > b.utf16) - (a.utf16 < b.utf16);
      const int actual = compareUtf16(a.utf8, b.utf8);
      // Only the signs are compared, so the function is free to return any positive or negative
      // number.
      EXPECT_EQ((actual > 0) - (actual < 0), expected)
          << testing::toHex(std::vector<std::uint8_t>(a.utf8.begin(), a.utf8.end())) << " vs "
          << testing::toHex(std::vector<std::uint8_t>(b.utf8.begin(), b.utf8.end()));
    }
  }
  // U+1F600 starts with the code unit D83D, which is below FFFD. Its first UTF-8 byte F0 is above
  // EF, so a plain byte comparison would give the opposite answer.
  EXPECT_LT(compareUtf16("\xF0\x9F\x98\x80", "\xEF\xBF\xBD"), 0);
  EXPECT_GT(compareUtf16("\xEF\xBF\xBD", "\xF0\x9F\x98\x80"), 0);
}

TEST(KeyOrder, MalformedTextsStillHaveATotalOrder) {
  // Different bytes never compare equal, and the order is antisymmetric.
  const std::string texts[] = {"\xFF", "\xC3", "\xC3\xA9", "\xED\xA0\x80", "a\x80", "a"};
  // Each text also meets itself, which covers the equal case. One text is a prefix of another in
  // "\xC3" and "\xC3\xA9", so a sequence cut off by the end is compared with the complete one.
  for (const auto& a : texts) {
    for (const auto& b : texts) {
      const int ab = compareUtf16(a, b);
      const int ba = compareUtf16(b, a);
      // Swapping the arguments must flip the sign. An order without this property would break the
      // precondition of std::sort.
      EXPECT_EQ((ab > 0) - (ab < 0), -((ba > 0) - (ba < 0)));
      EXPECT_EQ(ab == 0, a == b);
    }
  }
}

}  // namespace
}  // namespace brimlo
