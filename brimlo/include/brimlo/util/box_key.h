#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace brimlo {

/// A box key: a 64-bit signed integer or a text. The file format can hold
/// only integers 0..4294967295 and texts of at most 255 UTF-8 bytes; the
/// encoder refuses other keys while it encodes a batch, before any byte of it
/// is written, and the box then rolls its index back.
class BoxKey {
 public:
  BoxKey() = default;
  BoxKey(int v) : int_(v) {}
  BoxKey(std::int64_t v) : int_(v) {}
  BoxKey(std::uint32_t v) : int_(v) {}
  BoxKey(const char* s) : string_(std::make_unique<std::string>(s)) {}
  BoxKey(std::string s) : string_(std::make_unique<std::string>(std::move(s))) {}
  BoxKey(const BoxKey& other)
      : int_(other.int_), string_(other.string_ ? std::make_unique<std::string>(*other.string_) : nullptr) {}
  BoxKey(BoxKey&&) noexcept = default;
  BoxKey& operator=(const BoxKey& other) {
    if (this != &other) *this = BoxKey(other);
    return *this;
  }
  BoxKey& operator=(BoxKey&&) noexcept = default;

  bool isInt() const noexcept { return !string_; }
  bool isString() const noexcept { return string_ != nullptr; }
  /// The integer; std::bad_variant_access for a text key.
  std::int64_t asInt() const {
    if (string_) throw std::bad_variant_access();
    return int_;
  }
  /// The text; std::bad_variant_access for an integer key.
  const std::string& asString() const {
    if (!string_) throw std::bad_variant_access();
    return *string_;
  }

  /// The key as text: "5" or "abc".
  std::string toString() const { return isInt() ? std::to_string(asInt()) : asString(); }

  friend bool operator==(const BoxKey& a, const BoxKey& b) {
    if (a.isInt() || b.isInt()) return a.isInt() && b.isInt() && a.int_ == b.int_;
    return *a.string_ == *b.string_;
  }

 private:
  // Millions of keys live in a box index, most of them integers: a text key
  // sits behind a pointer so that a key takes two words, not a string's.
  std::int64_t int_ = 0;
  std::unique_ptr<std::string> string_;  ///< null for an integer key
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
