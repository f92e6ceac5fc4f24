#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "brimlo/binary/binary_reader.h"
#include "brimlo/binary/binary_writer.h"
#include "brimlo/util/errors.h"
#include "brimlo/util/value.h"

namespace brimlo {

/// The codec of one value type. `typeId` is the id as the application gives
/// it (0..223; stored on disk as typeId + 32); the engine's internal codecs
/// carry their final on-disk id. Two codecs are equal when they are of the
/// same class; a codec's hash is its type id's hash.
class TypeAdapter {
 public:
  virtual ~TypeAdapter() = default;
  virtual int typeId() const = 0;
  /// Reads the payload (the id byte is already consumed) into a new value.
  virtual Value read(BinaryReader& reader) const = 0;
  /// Writes the payload of `value` (the id byte is already written). Throws
  /// TypeFailure when `value` is not of the codec's type.
  virtual void write(BinaryWriter& writer, const Value& value) const = 0;

  friend bool operator==(const TypeAdapter& a, const TypeAdapter& b) { return typeid(a) == typeid(b); }
  std::size_t hashCode() const { return std::hash<int>{}(typeId()); }
};

/// The value type a codec is registered for: how to tell whether a Value is
/// exactly of that type or of a subtype of it.
struct ValueType {
  std::string name;
  bool (*isExactly)(const Value&) = nullptr;
  bool (*isInstance)(const Value&) = nullptr;
  bool universal = false;  ///< every value belongs to it
  /// What isExactly says of records, when that depends on nothing but the
  /// record's dynamic type: the one type it accepts, or none at all. The
  /// registry uses it to find a record's codec without asking every entry.
  const std::type_info* exactRecordType = nullptr;
  bool exactlyNoRecord = false;
};

/// ValueType of a registrable type: DateTime, DateTimeWithoutTZ, BigInt,
/// Value (the universal type) or a Record subclass R (exact when the dynamic
/// type is R, instance when it derives from R).
template <class T>
requires std::is_base_of_v<Record, T> ValueType recordValueType(std::string name);

template <class T>
ValueType valueTypeOf() {
  static_assert(std::is_base_of_v<Record, T>,
                "register codecs for DateTime, DateTimeWithoutTZ, BigInt, Value or a Record");
  return recordValueType<T>(T::kTypeName);
}

template <>
inline ValueType valueTypeOf<DateTime>() {
  return {"DateTime",
          [](const Value& v) { return v.kind() == ValueKind::DateTime; },
          [](const Value& v) { return v.kind() == ValueKind::DateTime || v.kind() == ValueKind::DateTimeWithoutTZ; },
          false,
          nullptr,
          true};
}
template <>
inline ValueType valueTypeOf<DateTimeWithoutTZ>() {
  auto is = [](const Value& v) { return v.kind() == ValueKind::DateTimeWithoutTZ; };
  return {"DateTimeWithoutTZ", is, is, false, nullptr, true};
}
template <>
inline ValueType valueTypeOf<BigInt>() {
  auto is = [](const Value& v) { return v.kind() == ValueKind::BigInt; };
  return {"BigInt", is, is, false, nullptr, true};
}
template <>
inline ValueType valueTypeOf<Value>() {
  return {"dynamic", [](const Value&) { return false; }, [](const Value&) { return true; }, true, nullptr, true};
}

template <class T>
requires std::is_base_of_v<Record, T> ValueType recordValueType(std::string name) {
  return {std::move(name),
          [](const Value& v) {
            if (v.kind() != ValueKind::Record) return false;
            const Record& r = *v.asRecord();
            return typeid(r) == typeid(T);
          },
          [](const Value& v) { return v.kind() == ValueKind::Record && dynamic_cast<const T*>(v.asRecord().get()); },
          false,
          &typeid(T),
          false};
}

}  // namespace brimlo
