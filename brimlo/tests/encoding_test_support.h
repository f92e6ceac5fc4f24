#pragma once

// Helpers for byte-exact encoding tests: hex fixtures and a tiny record type
// with its codec.

#include <cctype>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "brimlo/registry/type_adapter.h"
#include "brimlo/util/value.h"

namespace brimlo::testing {

/// "01 0a FF" -> {0x01, 0x0A, 0xFF}; spaces are ignored.
inline std::vector<std::uint8_t> hex(std::string_view text) {
  std::vector<std::uint8_t> out;
  int high = -1;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) throw std::invalid_argument("bad hex fixture");
    const int nibble = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(c) - 'A' + 10);
    if (high < 0) {
      high = nibble;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | nibble));
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("odd hex fixture");
  return out;
}

/// {0x01, 0x0A} -> "01 0A".
inline std::string toHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (std::uint8_t b : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

/// A record for codec tests: two integers.
class Point : public Record {
 public:
  static constexpr const char* kTypeName = "Point";
  Point(std::int64_t x, std::int64_t y) : x(x), y(y) {}
  std::string typeName() const override { return kTypeName; }
  std::int64_t x, y;
};

/// A subtype, to tell exact from supertype matches.
class LabelledPoint : public Point {
 public:
  static constexpr const char* kTypeName = "LabelledPoint";
  using Point::Point;
  std::string typeName() const override { return kTypeName; }
};

/// Writes a Point as its two coordinates (integers, id 1 each).
class PointAdapter : public TypeAdapter {
 public:
  explicit PointAdapter(int typeId = 0) : typeId_(typeId) {}
  int typeId() const override { return typeId_; }
  Value read(BinaryReader& reader) const override {
    auto x = reader.read().asInt();
    auto y = reader.read().asInt();
    return Value(std::make_shared<Point>(x, y));
  }
  void write(BinaryWriter& writer, const Value& value) const override {
    auto point = value.recordAs<Point>();
    if (!point) throw TypeFailure("not a Point");
    writer.write(Value(point->x));
    writer.write(Value(point->y));
  }

 private:
  int typeId_;
};

}  // namespace brimlo::testing
