#pragma once

// The values a box can store, in memory.
//
// `Value` is a tagged union of every kind the value encoding knows. Scalars
// and strings live inline; lists and maps are held by shared pointer so that a
// Value stays small and cheap to move (millions of them live in a box).
// Records (`Record` subclasses such as Product or Sale) have identity: a Value
// holds them by shared pointer and two record Values are equal only when they
// point at the same object.

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

namespace brimlo {

class BrimloObject;

/// Base of every record type that a codec can store (Product, SaleItem, ...).
class Record {
 public:
  virtual ~Record() = default;
  /// This record as a BrimloObject, or nullptr when it is none: the box asks
  /// on every write, and a virtual call is far cheaper than a dynamic_cast.
  virtual BrimloObject* asBrimloObject() noexcept { return nullptr; }
  /// The record type's name, as shown in "Cannot write, unknown type: <name>".
  virtual std::string typeName() const = 0;
  virtual std::string toString() const { return "Instance of '" + typeName() + "'"; }
};

/// A point in time with microsecond precision and a flag telling whether it
/// is meant in UTC or in the machine's local time zone.
class DateTime {
 public:
  constexpr DateTime() = default;
  static DateTime fromMicrosecondsSinceEpoch(std::int64_t micros, bool isUtc = false) {
    return DateTime(micros, isUtc);
  }
  /// Throws RangeError when |ms| exceeds 8,640,000,000,000,000.
  static DateTime fromMillisecondsSinceEpoch(std::int64_t ms, bool isUtc = false);
  /// The current time, local.
  static DateTime now();
  /// A local time from its calendar fields (month 1-12), as the machine's
  /// time zone reads them.
  static DateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int millisecond = 0);

  constexpr std::int64_t microsecondsSinceEpoch() const noexcept { return micros_; }
  /// Whole milliseconds, rounded toward negative infinity.
  std::int64_t millisecondsSinceEpoch() const noexcept;
  bool isUtc() const noexcept { return utc_; }

  struct Fields {
    int year, month, day, hour, minute, second, millisecond, microsecond, weekday;  // weekday 1 = Monday
  };
  /// Calendar fields in UTC for a UTC time, otherwise in the local time zone.
  Fields fields() const;

  /// ISO-like text: "2024-03-01 13:05:09.123" (local) or "...Z" (UTC).
  std::string toString() const;

  friend bool operator==(const DateTime& a, const DateTime& b) noexcept {
    return a.micros_ == b.micros_ && a.utc_ == b.utc_;
  }

 protected:
  constexpr DateTime(std::int64_t micros, bool utc) : micros_(micros), utc_(utc) {}

 private:
  std::int64_t micros_ = 0;
  bool utc_ = false;
};

/// A local date-time read from the older encoding without a time-zone flag.
class DateTimeWithoutTZ : public DateTime {
 public:
  constexpr DateTimeWithoutTZ() = default;
  explicit constexpr DateTimeWithoutTZ(const DateTime& local) : DateTime(local.microsecondsSinceEpoch(), false) {}
};

/// An integer of any size, kept as its canonical decimal text.
class BigInt {
 public:
  BigInt() : text_("0") {}
  explicit BigInt(std::int64_t v) : text_(std::to_string(v)) {}
  /// Parses an optionally signed decimal integer; throws TypeFailure when
  /// `text` is not one.
  static BigInt parse(std::string_view text);
  const std::string& toString() const noexcept { return text_; }
  friend bool operator==(const BigInt&, const BigInt&) = default;

 private:
  std::string text_;
};

class Value;
class BrimloListImpl;

using Bytes = std::vector<std::uint8_t>;
using IntList = std::vector<std::int64_t>;
using DoubleList = std::vector<double>;
using BoolList = std::vector<bool>;
using StringList = std::vector<std::string>;
using ValueList = std::vector<Value>;
/// A map that keeps its entries in insertion order.
using ValueMap = std::vector<std::pair<Value, Value>>;

/// The kind of a Value; the order matches the alternatives of Value::Storage.
enum class ValueKind : std::uint8_t {
  Null,
  Int,
  Double,
  Bool,
  String,
  Bytes,
  IntList,
  DoubleList,
  BoolList,
  StringList,
  List,
  Map,
  DateTime,
  DateTimeWithoutTZ,
  BigInt,
  BrimloList,
  Record,
};

class Value {
 public:
  using Storage =
      std::variant<std::monostate, std::int64_t, double, bool, std::string, std::shared_ptr<Bytes>,
                   std::shared_ptr<IntList>, std::shared_ptr<DoubleList>, std::shared_ptr<BoolList>,
                   std::shared_ptr<StringList>, std::shared_ptr<ValueList>, std::shared_ptr<ValueMap>, DateTime,
                   DateTimeWithoutTZ, BigInt, std::shared_ptr<BrimloListImpl>, std::shared_ptr<Record>>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(int v) : v_(std::int64_t{v}) {}
  Value(std::int64_t v) : v_(v) {}
  Value(double v) : v_(v) {}
  Value(bool v) : v_(v) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(Bytes b) : v_(std::make_shared<Bytes>(std::move(b))) {}
  Value(IntList l) : v_(std::make_shared<IntList>(std::move(l))) {}
  Value(DoubleList l) : v_(std::make_shared<DoubleList>(std::move(l))) {}
  Value(BoolList l) : v_(std::make_shared<BoolList>(std::move(l))) {}
  Value(StringList l) : v_(std::make_shared<StringList>(std::move(l))) {}
  Value(ValueList l);
  Value(ValueMap m);
  Value(DateTime d) : v_(d) {}
  Value(DateTimeWithoutTZ d) : v_(d) {}
  Value(BigInt b) : v_(std::move(b)) {}
  Value(std::shared_ptr<BrimloListImpl> l) : v_(std::move(l)) {}
  template <class R>
  requires std::is_base_of_v<Record, R> Value(std::shared_ptr<R> r) : v_(std::shared_ptr<Record>(std::move(r))) {}

  ValueKind kind() const noexcept { return static_cast<ValueKind>(v_.index()); }
  bool isNull() const noexcept { return kind() == ValueKind::Null; }

  const Storage& storage() const noexcept { return v_; }
  Storage& storage() noexcept { return v_; }

  /// Typed access; throws TypeFailure when the Value holds another kind.
  std::int64_t asInt() const;
  double asDouble() const;
  bool asBool() const;
  const std::string& asString() const;
  const Bytes& asBytes() const;
  const IntList& asIntList() const;
  const DoubleList& asDoubleList() const;
  const BoolList& asBoolList() const;
  const StringList& asStringList() const;
  const ValueList& asList() const;
  const ValueMap& asMap() const;
  /// Either date-time kind.
  const DateTime& asDateTime() const;
  const BigInt& asBigInt() const;
  const std::shared_ptr<BrimloListImpl>& asBrimloList() const;
  const std::shared_ptr<Record>& asRecord() const;

  /// The record as R, or nullptr when the Value is not a record of type R.
  template <class R>
  std::shared_ptr<R> recordAs() const {
    if (kind() != ValueKind::Record) return nullptr;
    const auto& record = std::get<std::shared_ptr<Record>>(v_);
    // Codecs mostly ask for the exact type, which a type_info comparison
    // settles far cheaper than a dynamic_cast.
    if (const Record* raw = record.get(); raw && typeid(*raw) == typeid(R)) return std::static_pointer_cast<R>(record);
    return std::dynamic_pointer_cast<R>(record);
  }

  /// Name of the value's type as the engine reports it ("int", "String",
  /// "List<dynamic>", a record's typeName(), ...).
  std::string typeName() const;
  /// Text form: "null", "5", "1.5", "5.0", the string itself, "[1, 2]", ...
  std::string toString() const;

  /// Scalars, strings, dates and big integers compare by content; lists and
  /// maps element by element; records and BrimloLists by identity.
  friend bool operator==(const Value& a, const Value& b);

 private:
  Storage v_;
};

std::size_t hashValue(const Value& v);

/// Dart-style text of a double: shortest round-trip digits, always with a
/// '.', "NaN", "Infinity", "-Infinity".
std::string doubleToString(double d);

}  // namespace brimlo
