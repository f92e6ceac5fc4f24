#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace models {

/// An immutable text in one machine word: either a text of its own or one of
/// the pooled texts, which live as long as the program and are shared by
/// every holder. Records of a big ledger repeat the same few texts (product
/// names) a great many times; pooling them keeps one copy of each.
///
/// Copying a pooled text copies the pointer; copying an own text copies the
/// text. A moved-from text is empty. Thread-safe like a std::string.
class PooledText {
 public:
  PooledText() noexcept = default;
  explicit PooledText(std::string text)
      : bits_(reinterpret_cast<std::uintptr_t>(new std::string(std::move(text))) | kOwn) {}
  /// The pooled copy of `text`, or a text of its own when the pool is full.
  static PooledText pooled(std::string_view text);

  PooledText(const PooledText& other) : bits_(other.own() ? PooledText(other.get()).release() : other.bits_) {}
  PooledText(PooledText&& other) noexcept : bits_(other.release()) {}
  PooledText& operator=(PooledText other) noexcept {
    std::swap(bits_, other.bits_);
    return *this;
  }
  ~PooledText() {
    if (own()) delete text();
  }

  const std::string& get() const noexcept { return bits_ == kEmpty ? empty() : *text(); }
  /// Whether this is one of the pooled texts, whose `get()` lives as long as
  /// the program and may be kept by plain reference.
  bool isPooled() const noexcept { return !own(); }
  /// Another holder of `pooledText`, which must be `get()` of a pooled text.
  static PooledText sharing(const std::string& pooledText) noexcept {
    return PooledText(reinterpret_cast<std::uintptr_t>(&pooledText));
  }

 private:
  static constexpr std::uintptr_t kOwn = 1;  // std::string's alignment leaves the low bit free
  // The empty text, as a default-made or moved-from text holds it. Not a
  // pointer to an empty string: a ledger's reopen moves every line once or
  // twice, and a move then only writes a zero.
  static constexpr std::uintptr_t kEmpty = 0;
  static const std::string& empty() noexcept;

  explicit PooledText(std::uintptr_t bits) noexcept : bits_(bits) {}
  bool own() const noexcept { return (bits_ & kOwn) != 0; }
  std::string* text() const noexcept { return reinterpret_cast<std::string*>(bits_ & ~kOwn); }
  std::uintptr_t release() noexcept { return std::exchange(bits_, kEmpty); }

  std::uintptr_t bits_ = kEmpty;
};

}  // namespace models
