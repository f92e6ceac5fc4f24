#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>

namespace brimlo {

/// A box key: a 64-bit signed integer or a text. The file format can hold
/// only integers 0..4294967295 and texts of at most 255 UTF-8 bytes; the
/// encoder refuses other keys while it encodes a batch, before any byte of it
/// is written, and the box then rolls its index back.
class BoxKey {
 public:
  BoxKey() noexcept = default;
  BoxKey(int v) noexcept : BoxKey(std::int64_t{v}) {}
  BoxKey(std::int64_t v)
      : bits_(fitsInline(v) ? static_cast<std::uint64_t>(v) << 1 : own(new std::int64_t(v), kBigInt)) {}
  BoxKey(std::uint32_t v) noexcept : bits_(std::uint64_t{v} << 1) {}
  BoxKey(const char* s) : BoxKey(std::string(s)) {}
  BoxKey(std::string s) : bits_(own(new std::string(std::move(s)), kText)) {}
  BoxKey(const BoxKey& other) : bits_(other.copyBits()) {}
  // A moved-from integer key keeps its value, a moved-from text key becomes
  // the integer 0.
  BoxKey(BoxKey&& other) noexcept : bits_(other.isInline() ? other.bits_ : std::exchange(other.bits_, 0)) {}
  BoxKey& operator=(const BoxKey& other) {
    if (this != &other) *this = BoxKey(other);
    return *this;
  }
  BoxKey& operator=(BoxKey&& other) noexcept {
    if (this != &other) {
      release();
      bits_ = other.isInline() ? other.bits_ : std::exchange(other.bits_, 0);
    }
    return *this;
  }
  ~BoxKey() { release(); }

  bool isInt() const noexcept { return (bits_ & kTagMask) != kText; }
  bool isString() const noexcept { return (bits_ & kTagMask) == kText; }
  /// The integer; std::bad_variant_access for a text key.
  std::int64_t asInt() const {
    if (isInline()) return static_cast<std::int64_t>(bits_) >> 1;
    if (isString()) throw std::bad_variant_access();
    return *static_cast<const std::int64_t*>(pointer());
  }
  /// The text; std::bad_variant_access for an integer key.
  const std::string& asString() const {
    if (!isString()) throw std::bad_variant_access();
    return *static_cast<const std::string*>(pointer());
  }

  /// The key as text: "5" or "abc".
  std::string toString() const { return isInt() ? std::to_string(asInt()) : asString(); }

  friend bool operator==(const BoxKey& a, const BoxKey& b) {
    if (a.isInline() || b.isInline()) return a.bits_ == b.bits_;
    if (a.isInt() != b.isInt()) return false;
    return a.isInt() ? a.asInt() == b.asInt() : a.asString() == b.asString();
  }

 private:
  // Millions of keys live in a box (in its frames and in the records they
  // hold), nearly all of them small integers: a key is one word. An integer
  // of 63 bits stands in it shifted by one, with the low bit clear; a text,
  // or an integer beyond 63 bits, sits behind a pointer tagged in the low
  // bits (heap blocks are aligned to at least 8 bytes). An integer is kept
  // inline whenever it fits, so equal keys have equal words.
  static constexpr std::uint64_t kTagMask = 3;
  static constexpr std::uint64_t kText = 1;
  static constexpr std::uint64_t kBigInt = 3;

  static constexpr bool fitsInline(std::int64_t v) noexcept {
    return v >= -(std::int64_t{1} << 62) && v < (std::int64_t{1} << 62);
  }
  template <class T>
  static std::uint64_t own(T* owned, std::uint64_t tag) noexcept {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(owned)) | tag;
  }
  bool isInline() const noexcept { return (bits_ & 1) == 0; }
  void* pointer() const noexcept { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(bits_ & ~kTagMask)); }
  std::uint64_t copyBits() const {
    if (isInline()) return bits_;
    if (isString()) return own(new std::string(asString()), kText);
    return own(new std::int64_t(asInt()), kBigInt);
  }
  void release() noexcept {
    if (isInline()) return;
    if (isString()) {
      delete static_cast<std::string*>(pointer());
    } else {
      delete static_cast<std::int64_t*>(pointer());
    }
  }

  std::uint64_t bits_ = 0;  ///< the integer 0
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
