#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace brimlo {

/// A box key: a 64-bit signed integer or a text. The file format can hold
/// only integers 0..4294967295 and texts of at most 255 UTF-8 bytes; the box
/// refuses other keys before writing (see BoxBaseImpl).
class BoxKey {
 public:
  BoxKey() : v_(std::int64_t{0}) {}
  BoxKey(int v) : v_(std::int64_t{v}) {}
  BoxKey(std::int64_t v) : v_(v) {}
  BoxKey(std::uint32_t v) : v_(std::int64_t{v}) {}
  BoxKey(const char* s) : v_(std::string(s)) {}
  BoxKey(std::string s) : v_(std::move(s)) {}

  bool isInt() const noexcept { return v_.index() == 0; }
  bool isString() const noexcept { return v_.index() == 1; }
  std::int64_t asInt() const { return std::get<0>(v_); }
  const std::string& asString() const { return std::get<1>(v_); }

  /// The key as text: "5" or "abc".
  std::string toString() const { return isInt() ? std::to_string(asInt()) : asString(); }

  friend bool operator==(const BoxKey&, const BoxKey&) = default;

 private:
  std::variant<std::int64_t, std::string> v_;
};

/// Key order: every integer before every text; integers by value; texts
/// lexicographically by UTF-16 code units. Negative, zero or positive.
int defaultKeyComparator(const BoxKey& a, const BoxKey& b);

/// Compares two UTF-8 texts by their UTF-16 code units.
int compareUtf16(const std::string& a, const std::string& b);

}  // namespace brimlo

template <>
struct std::hash<brimlo::BoxKey> {
  std::size_t operator()(const brimlo::BoxKey& k) const noexcept {
    return k.isInt() ? std::hash<std::int64_t>{}(k.asInt()) : std::hash<std::string>{}(k.asString());
  }
};
