#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace models {

/// A thread's memo of the pooled texts it met last (see PooledText). A text
/// goes to one set by a hash of its length and its first and last 8 bytes;
/// each set holds the two texts kept there last, so two texts that share a
/// set do not push each other out on every turn. Lookups compare the whole
/// text.
///
/// It holds plain pointers to pooled texts, which are never freed, so it is
/// trivially destructible and can be a thread_local on every platform: with
/// MinGW's emulated thread-local storage a thread's storage may be freed
/// before the destructors of its thread_local objects run, and a destructor
/// that runs then corrupts the heap.
class RecentTexts {
 public:
  /// The kept text equal to `text`, or nullptr.
  const std::string* find(std::string_view text) const noexcept {
    const Set& set = sets_[setOf(text)];
    for (const std::string* kept : set.ways) {
      if (kept != nullptr && *kept == text) return kept;
    }
    return nullptr;
  }
  /// Keeps `pooled`, which must be a pooled text (it outlives the memo); the
  /// text of its set met longest ago makes room.
  void keep(const std::string& pooled) noexcept {
    Set& set = sets_[setOf(pooled)];
    if (set.ways[0] == &pooled) return;
    set.ways[1] = set.ways[0];
    set.ways[0] = &pooled;
  }

  /// The set that `text` goes to.
  static std::size_t setOf(std::string_view text) noexcept {
    std::uint64_t head = 0, tail = 0;
    std::memcpy(&head, text.data(), std::min<std::size_t>(text.size(), 8));
    if (text.size() > 8) std::memcpy(&tail, text.data() + text.size() - 8, 8);
    const std::uint64_t mixed = (head ^ (tail * 0x9E3779B97F4A7C15ULL) ^ text.size()) * 0xBF58476D1CE4E5B9ULL;
    return static_cast<std::size_t>(mixed >> (64 - kSetBits));
  }

 private:
  static constexpr std::size_t kSetBits = 7;
  struct Set {
    std::array<const std::string*, 2> ways{};  // [0] kept last
  };

  std::array<Set, std::size_t{1} << kSetBits> sets_{};
};

static_assert(std::is_trivially_destructible_v<RecentTexts>, "safe as a thread_local everywhere");

}  // namespace models
