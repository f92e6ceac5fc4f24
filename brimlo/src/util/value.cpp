#include "brimlo/util/value.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <system_error>

#include "brimlo/object/brimlo_list.h"
#include "brimlo/util/errors.h"

namespace brimlo {

namespace {

constexpr std::int64_t kMicrosPerMilli = 1000;
constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMaxMillisecondsSinceEpoch = 8'640'000'000'000'000;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::int64_t floorMod(std::int64_t a, std::int64_t b) { return a - floorDiv(a, b) * b; }

// Proleptic Gregorian calendar date of a day count since 1970-01-01, for the
// whole range a DateTime can hold (far beyond std::chrono::year).
void civilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day) {
  days += 719468;
  const std::int64_t era = floorDiv(days, 146097);
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

DateTime::Fields utcFields(std::int64_t seconds, std::int64_t subSecondMicros) {
  const std::int64_t days = floorDiv(seconds, 86400);
  const std::int64_t secondOfDay = seconds - days * 86400;
  std::int64_t year;
  DateTime::Fields f{};
  civilFromDays(days, year, f.month, f.day);
  f.year = static_cast<int>(year);
  f.hour = static_cast<int>(secondOfDay / 3600);
  f.minute = static_cast<int>(secondOfDay / 60 % 60);
  f.second = static_cast<int>(secondOfDay % 60);
  f.millisecond = static_cast<int>(subSecondMicros / 1000);
  f.microsecond = static_cast<int>(subSecondMicros % 1000);
  // 1970-01-01 was a Thursday (4 with Monday = 1).
  f.weekday = static_cast<int>(floorMod(days + 3, 7)) + 1;
  return f;
}

// Where the platform cannot convert a time (Windows refuses times before
// 1970), fields() falls back to UTC rather than failing.
bool localTime(std::time_t t, std::tm& out) {
#ifdef _WIN32
  return localtime_s(&out, &t) == 0;
#else
  return localtime_r(&t, &out) != nullptr;
#endif
}

std::string padded(std::int64_t n, int width) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
  return (n < 0 ? "-" : "") + digits;
}

[[noreturn]] void wrongKind(const Value& v, const char* expected) {
  throw TypeFailure("Expected a value of type '" + std::string(expected) + "', got '" + v.typeName() + "'.");
}

template <class T>
const T& alternative(const Value& v, const char* expected) {
  if (const T* p = std::get_if<T>(&v.storage())) return *p;
  wrongKind(v, expected);
}

template <class T>
const T& shared(const Value& v, const char* expected) {
  const auto* p = std::get_if<std::shared_ptr<T>>(&v.storage());
  if (p == nullptr || *p == nullptr) wrongKind(v, expected);
  return **p;
}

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

template <class T>
bool sameShared(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
  if (a == b) return true;
  return a != nullptr && b != nullptr && *a == *b;
}

void combine(std::size_t& seed, std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

std::size_t hashDouble(double d) {
  return d == 0.0 ? 0 : std::hash<double>{}(d);  // 0.0 == -0.0 must hash alike
}

}  // namespace

// ---------------------------------------------------------------- DateTime

DateTime DateTime::fromMillisecondsSinceEpoch(std::int64_t ms, bool isUtc) {
  if (ms > kMaxMillisecondsSinceEpoch || ms < -kMaxMillisecondsSinceEpoch) {
    throw RangeError("Milliseconds since epoch out of range: " + std::to_string(ms) +
                     " (allowed: -8640000000000000 to 8640000000000000).");
  }
  return DateTime(ms * kMicrosPerMilli, isUtc);
}

DateTime DateTime::now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return DateTime(std::chrono::duration_cast<std::chrono::microseconds>(since).count(), false);
}

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;  // let the time zone decide whether summer time applies
  const std::time_t seconds = std::mktime(&tm);
  return DateTime(static_cast<std::int64_t>(seconds) * kMicrosPerSecond + std::int64_t{millisecond} * kMicrosPerMilli,
                  false);
}

std::int64_t DateTime::millisecondsSinceEpoch() const noexcept { return floorDiv(micros_, kMicrosPerMilli); }

DateTime::Fields DateTime::fields() const {
  const std::int64_t seconds = floorDiv(micros_, kMicrosPerSecond);
  const std::int64_t subSecond = micros_ - seconds * kMicrosPerSecond;
  std::tm tm{};
  if (utc_ || !localTime(static_cast<std::time_t>(seconds), tm)) return utcFields(seconds, subSecond);
  Fields f{};
  f.year = tm.tm_year + 1900;
  f.month = tm.tm_mon + 1;
  f.day = tm.tm_mday;
  f.hour = tm.tm_hour;
  f.minute = tm.tm_min;
  f.second = tm.tm_sec;
  f.millisecond = static_cast<int>(subSecond / 1000);
  f.microsecond = static_cast<int>(subSecond % 1000);
  f.weekday = tm.tm_wday == 0 ? 7 : tm.tm_wday;
  return f;
}

std::string DateTime::toString() const {
  const Fields f = fields();
  const int yearWidth = (f.year >= 10000 || f.year <= -10000) ? 6 : 4;
  std::string year = padded(f.year, yearWidth);
  if (yearWidth == 6 && f.year > 0) year.insert(0, "+");
  std::string out = year + "-" + padded(f.month, 2) + "-" + padded(f.day, 2) + " " + padded(f.hour, 2) + ":" +
                    padded(f.minute, 2) + ":" + padded(f.second, 2) + "." + padded(f.millisecond, 3);
  if (f.microsecond != 0) out += padded(f.microsecond, 3);
  if (utc_) out += "Z";
  return out;
}

// ------------------------------------------------------------------ BigInt

BigInt BigInt::parse(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    throw TypeFailure("Not a decimal integer: \"" + std::string(text) + "\".");
  }
  const auto firstSignificant = digits.find_first_not_of('0');
  BigInt result;
  if (firstSignificant == std::string_view::npos) return result;  // "0", "-000", ...
  result.text_ = (negative ? "-" : "") + std::string(digits.substr(firstSignificant));
  return result;
}

// ------------------------------------------------------------------- Value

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

const DateTime& Value::asDateTime() const {
  if (const auto* d = std::get_if<DateTimeWithoutTZ>(&v_)) return *d;
  return alternative<DateTime>(*this, "DateTime");
}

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
      return std::get<std::string>(v_);
    case ValueKind::Bytes:
      return joinList(asBytes(), [](std::uint8_t b) { return std::to_string(b); });
    case ValueKind::IntList:
      return joinList(asIntList(), [](std::int64_t i) { return std::to_string(i); });
    case ValueKind::DoubleList:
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
  if (ka != kb) return false;
  return std::visit(
      [&b](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b.storage());
        if constexpr (std::is_same_v<T, std::monostate>) {
          return true;
        } else if constexpr (std::is_same_v<T, std::shared_ptr<BrimloListImpl>> ||
                             std::is_same_v<T, std::shared_ptr<Record>>) {
          return x == y;  // identity
        } else if constexpr (requires { x.get(); }) {
          return sameShared(x, y);
        } else {
          return x == y;
        }
      },
      a.storage());
}

std::size_t hashValue(const Value& v) {
  const ValueKind k = v.kind();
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
      for (const auto& e : v.asList()) combine(seed, hashValue(e));
      break;
    case ValueKind::Map:
      for (const auto& [key, value] : v.asMap()) {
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
      combine(seed, std::hash<const void*>{}(std::get<std::shared_ptr<BrimloListImpl>>(v.storage()).get()));
      break;
    case ValueKind::Record:
      combine(seed, std::hash<const void*>{}(std::get<std::shared_ptr<Record>>(v.storage()).get()));
      break;
  }
  return seed;
}

std::string doubleToString(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  if (d == 0.0) return std::signbit(d) ? "-0.0" : "0.0";
  const std::string sign = d < 0 ? "-" : "";

  // Shortest digits that read back as the same double, as d.ddddde[+-]x.
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(d), std::chars_format::scientific);
  const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
  const auto ePos = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, ePos)) {
    if (c != '.') digits += c;
  }
  const int exponent = std::atoi(std::string(scientific.substr(ePos + 1)).c_str());

  // With value = 0.digits * 10^point: plain notation for 1e-7 < |d| < 1e21,
  // exponent notation outside that range.
  const int k = static_cast<int>(digits.size());
  const int point = exponent + 1;
  std::string out;
  if (k <= point && point <= 21) {
    out = digits + std::string(point - k, '0') + ".0";
  } else if (0 < point && point <= 21) {
    out = digits.substr(0, point) + "." + digits.substr(point);
  } else if (-6 < point && point <= 0) {
    out = "0." + std::string(-point, '0') + digits;
  } else {
    const int shown = point - 1;
    out = digits.substr(0, 1);
    if (k > 1) out += "." + digits.substr(1);
    out += std::string("e") + (shown < 0 ? "-" : "+") + std::to_string(shown < 0 ? -shown : shown);
  }
  return sign + out;
}

}  // namespace brimlo
