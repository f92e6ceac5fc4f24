/*
 * Gives a variant-held value its checked accessors, type names, text form, equality and hash. The
 * accessors go through two helpers, one for alternatives held directly and one for those behind a
 * shared pointer, and a mismatch ends in a TypeFailure naming both types. Text and hash switch on
 * the kind and call themselves again for nested lists and maps. Equality and hashing have to
 * change together: whatever compares equal must hash alike, which is why both treat the two date
 * kinds as one and compare box lists and records by identity.
 */
#include "brimlo/util/value.h"

#include <functional>
#include <string>
#include <string_view>

#include "brimlo/object/brimlo_list.h"
#include "brimlo/util/errors.h"

namespace brimlo {

namespace {

[[noreturn]] void wrongKind(const Value& v, const char* expected) {
  throw TypeFailure("Expected a value of type '" + std::string(expected) + "', got '" + v.typeName() + "'.");
}

// Returns a reference into the variant's own storage, so it lasts only as long as the value keeps
// that alternative.
template <class T>
const T& alternative(const Value& v, const char* expected) {
  if (const T* p = std::get_if<T>(&v.storage())) return *p;
  wrongKind(v, expected);
}

// Looks through the shared pointer and returns the object behind it. A null pointer is refused
// like a wrong kind, so callers never dereference null.
template <class T>
const T& shared(const Value& v, const char* expected) {
  const auto* p = std::get_if<std::shared_ptr<T>>(&v.storage());
  if (p == nullptr || *p == nullptr) wrongKind(v, expected);
  return **p;
}

// Writes the separator before every element but the first, so an empty list gives "[]" and two
// elements give "[1, 2]" with no trailing comma.
template <class List, class Format>
std::string joinList(const List& list, Format format) {
  std::string out = "[";
  bool first = true;
  for (const auto& element : list) {
    if (!first) out += ", ";
    first = false;
    out += format(element);
  }
  return out + "]";
}

bool isDateKind(ValueKind k) { return k == ValueKind::DateTime || k == ValueKind::DateTimeWithoutTZ; }

// Two handles to one object, or two nulls, are equal without looking at the contents. Past that
// test at most one side is null, and null never equals an object.
template <class T>
bool sameShared(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
  if (a == b) return true;
  return a != nullptr && b != nullptr && *a == *b;
}

// The shifts of the running seed make the result depend on order, so lists holding 1, 2 and 2, 1
// normally hash differently.
void combine(std::size_t& seed, std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

std::size_t hashDouble(double d) {
  return d == 0.0 ? 0 : std::hash<double>{}(d);  // 0.0 == -0.0 must hash alike
}

}  // namespace

Value::Value(ValueList l) : v_(std::make_shared<ValueList>(std::move(l))) {}
Value::Value(ValueMap m) : v_(std::make_shared<ValueMap>(std::move(m))) {}

std::int64_t Value::asInt() const { return alternative<std::int64_t>(*this, "int"); }
double Value::asDouble() const { return alternative<double>(*this, "double"); }
bool Value::asBool() const { return alternative<bool>(*this, "bool"); }
const std::string& Value::asString() const { return alternative<std::string>(*this, "String"); }
const Bytes& Value::asBytes() const { return shared<Bytes>(*this, "Uint8List"); }
const IntList& Value::asIntList() const { return shared<IntList>(*this, "List<int>"); }
const DoubleList& Value::asDoubleList() const { return shared<DoubleList>(*this, "List<double>"); }
const BoolList& Value::asBoolList() const { return shared<BoolList>(*this, "List<bool>"); }
const StringList& Value::asStringList() const { return shared<StringList>(*this, "List<String>"); }
const ValueList& Value::asList() const { return shared<ValueList>(*this, "List<dynamic>"); }
const ValueMap& Value::asMap() const { return shared<ValueMap>(*this, "Map<dynamic, dynamic>"); }
const BigInt& Value::asBigInt() const { return alternative<BigInt>(*this, "BigInt"); }

// Accepts both date kinds. The variant without a zone flag is tried first, because the fallback
// throws for everything except DateTime.
const DateTime& Value::asDateTime() const {
  if (const auto* d = std::get_if<DateTimeWithoutTZ>(&v_)) return *d;
  return alternative<DateTime>(*this, "DateTime");
}

// Hands out the shared pointer itself rather than the object, so a caller can copy it and keep the
// list alive. Null is refused here, unlike in the text, equality and hash code.
const std::shared_ptr<BrimloListImpl>& Value::asBrimloList() const {
  const auto& list = alternative<std::shared_ptr<BrimloListImpl>>(*this, "BrimloList");
  if (list == nullptr) wrongKind(*this, "BrimloList");
  return list;
}

const std::shared_ptr<Record>& Value::asRecord() const {
  const auto& record = alternative<std::shared_ptr<Record>>(*this, "Record");
  if (record == nullptr) wrongKind(*this, "Record");
  return record;
}

std::string Value::typeName() const {
  switch (kind()) {
    case ValueKind::Null:
      return "Null";
    case ValueKind::Int:
      return "int";
    case ValueKind::Double:
      return "double";
    case ValueKind::Bool:
      return "bool";
    case ValueKind::String:
      return "String";
    case ValueKind::Bytes:
      return "Uint8List";
    case ValueKind::IntList:
      return "List<int>";
    case ValueKind::DoubleList:
      return "List<double>";
    case ValueKind::BoolList:
      return "List<bool>";
    case ValueKind::StringList:
      return "List<String>";
    case ValueKind::List:
      return "List<dynamic>";
    case ValueKind::Map:
      return "Map<dynamic, dynamic>";
    case ValueKind::DateTime:
      return "DateTime";
    case ValueKind::DateTimeWithoutTZ:
      return "DateTimeWithoutTZ";
    case ValueKind::BigInt:
      return "BigInt";
    case ValueKind::BrimloList:
      return "BrimloList";
    case ValueKind::Record: {
      // Read straight from the variant: asRecord() would reject a null record through wrongKind(),
      // which calls typeName() again and would never end.
      const auto& record = std::get<std::shared_ptr<Record>>(v_);
      return record ? record->typeName() : "Null";
    }
  }
  return "Null";
}

std::string Value::toString() const {
  switch (kind()) {
    case ValueKind::Null:
      return "null";
    case ValueKind::Int:
      return std::to_string(std::get<std::int64_t>(v_));
    case ValueKind::Double:
      return doubleToString(std::get<double>(v_));
    case ValueKind::Bool:
      return std::get<bool>(v_) ? "true" : "false";
    case ValueKind::String:
      // Strings appear without quotes or escapes, also inside lists, so the text is for display:
      // the string "1" and the integer 1 look the same.
      return std::get<std::string>(v_);
    case ValueKind::Bytes:
      return joinList(asBytes(), [](std::uint8_t b) { return std::to_string(b); });
    case ValueKind::IntList:
      return joinList(asIntList(), [](std::int64_t i) { return std::to_string(i); });
    case ValueKind::DoubleList:
      // Whole doubles keep their fraction, so 1.0 and 2.5 show as "[1.0, 2.5]" and stay distinct
      // from an integer list.
      return joinList(asDoubleList(), doubleToString);
    case ValueKind::BoolList:
      return joinList(asBoolList(), [](bool b) { return std::string(b ? "true" : "false"); });
    case ValueKind::StringList:
      return joinList(asStringList(), [](const std::string& s) { return s; });
    case ValueKind::List:
      return joinList(asList(), [](const Value& v) { return v.toString(); });
    case ValueKind::Map: {
      std::string out = "{";
      bool first = true;
      for (const auto& [key, value] : asMap()) {
        if (!first) out += ", ";
        first = false;
        out += key.toString() + ": " + value.toString();
      }
      return out + "}";
    }
    case ValueKind::DateTime:
    case ValueKind::DateTimeWithoutTZ:
      return asDateTime().toString();
    case ValueKind::BigInt:
      return std::get<BigInt>(v_).toString();
    case ValueKind::BrimloList: {
      // Showing the objects would resolve the list against its box, which may
      // fail or change link counts; the box name is what identifies it.
      const auto& list = std::get<std::shared_ptr<BrimloListImpl>>(v_);
      return list ? "BrimloList(box: " + list->boxName() + ")" : "null";
    }
    case ValueKind::Record: {
      const auto& record = std::get<std::shared_ptr<Record>>(v_);
      return record ? record->toString() : "null";
    }
  }
  return "null";
}

bool operator==(const Value& a, const Value& b) {
  const ValueKind ka = a.kind();
  const ValueKind kb = b.kind();
  // A date-time read without a time-zone flag still names the same instant.
  if (isDateKind(ka) && isDateKind(kb)) return a.asDateTime() == b.asDateTime();
  // Numbers are not converted across kinds: the integer 1 and the double 1.0 are unequal.
  if (ka != kb) return false;
  return std::visit(
      [&b](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        // Relies on equal kinds meaning the same alternative in both variants; otherwise std::get
        // would throw.
        const T& y = std::get<T>(b.storage());
        if constexpr (std::is_same_v<T, std::monostate>) {
          return true;
        } else if constexpr (std::is_same_v<T, std::shared_ptr<BrimloListImpl>> ||
                             std::is_same_v<T, std::shared_ptr<Record>>) {
          return x == y;  // identity
        } else if constexpr (requires { x.get(); }) {
          // Detects the remaining shared pointers by their get() and compares contents. The
          // identity branch has to come first, since its two pointer types would match this test
          // as well.
          return sameShared(x, y);
        } else {
          // Plain comparison, so a double NaN is unequal even to itself, while 0.0 equals -0.0.
          return x == y;
        }
      },
      a.storage());
}

std::size_t hashValue(const Value& v) {
  const ValueKind k = v.kind();
  // Starting from the kind separates values whose contents hash alike, such as an empty list and
  // an empty map. Both date kinds start from DateTime because they can be equal.
  std::size_t seed = static_cast<std::size_t>(isDateKind(k) ? ValueKind::DateTime : k);
  switch (k) {
    case ValueKind::Null:
      break;
    case ValueKind::Int:
      combine(seed, std::hash<std::int64_t>{}(v.asInt()));
      break;
    case ValueKind::Double:
      combine(seed, hashDouble(v.asDouble()));
      break;
    case ValueKind::Bool:
      combine(seed, v.asBool() ? 1231 : 1237);
      break;
    case ValueKind::String:
      combine(seed, std::hash<std::string>{}(v.asString()));
      break;
    case ValueKind::Bytes:
      // Views the bytes as characters to hash them without a copy. The length is passed
      // explicitly, so zero bytes count like others.
      combine(seed, std::hash<std::string_view>{}(
                        std::string_view(reinterpret_cast<const char*>(v.asBytes().data()), v.asBytes().size())));
      break;
    case ValueKind::IntList:
      for (auto i : v.asIntList()) combine(seed, std::hash<std::int64_t>{}(i));
      break;
    case ValueKind::DoubleList:
      for (auto d : v.asDoubleList()) combine(seed, hashDouble(d));
      break;
    case ValueKind::BoolList:
      combine(seed, std::hash<std::vector<bool>>{}(v.asBoolList()));
      break;
    case ValueKind::StringList:
      for (const auto& s : v.asStringList()) combine(seed, std::hash<std::string>{}(s));
      break;
    case ValueKind::List:
      // Recurses, so a nested list adds its own finished hash, including its kind, as one element.
      for (const auto& e : v.asList()) combine(seed, hashValue(e));
      break;
    case ValueKind::Map:
      for (const auto& [key, value] : v.asMap()) {
        // Key and value go in separately and in this order, so swapping them normally changes the
        // hash. The order in which the map yields its pairs counts too.
        combine(seed, hashValue(key));
        combine(seed, hashValue(value));
      }
      break;
    case ValueKind::DateTime:
    case ValueKind::DateTimeWithoutTZ:
      combine(seed, std::hash<std::int64_t>{}(v.asDateTime().microsecondsSinceEpoch()));
      combine(seed, v.asDateTime().isUtc() ? 1 : 0);
      break;
    case ValueKind::BigInt:
      combine(seed, std::hash<std::string>{}(v.asBigInt().toString()));
      break;
    case ValueKind::BrimloList:
      // Hashes the address, matching the identity comparison in operator==. Reading the pointer
      // with std::get lets a null one hash too, where asBrimloList() would throw.
      combine(seed, std::hash<const void*>{}(std::get<std::shared_ptr<BrimloListImpl>>(v.storage()).get()));
      break;
    case ValueKind::Record:
      combine(seed, std::hash<const void*>{}(std::get<std::shared_ptr<Record>>(v.storage()).get()));
      break;
  }
  return seed;
}

}  // namespace brimlo
