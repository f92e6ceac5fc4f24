#include "backend/vm/stored_frames.h"

#include <algorithm>
#include <array>
#include <utility>

namespace brimlo {
namespace {

// Radix digits of 11 bits: the counts fit the first-level cache, and a box
// file under 8 GiB takes three passes.
constexpr int kDigitBits = 11;
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
// Below this a comparison sort is quicker than clearing the counts.
constexpr std::size_t kRadixFrom = 256;

/// Stable least-significant-digit radix sort of `entries` by offset.
void radixSortByOffset(std::vector<StoredFrame>& entries, std::uint64_t largestOffset) {
  std::vector<StoredFrame> scratch(entries.size());
  for (int shift = 0; shift < 64 && (largestOffset >> shift) != 0; shift += kDigitBits) {
    std::array<std::size_t, kBuckets> next{};
    const auto digit = [shift](const StoredFrame& e) {
      return (static_cast<std::uint64_t>(e.offset) >> shift) & (kBuckets - 1);
    };
    for (const StoredFrame& e : entries) ++next[digit(e)];
    std::size_t start = 0;
    for (std::size_t& slot : next) start += std::exchange(slot, start);
    for (const StoredFrame& e : entries) scratch[next[digit(e)]++] = e;
    entries.swap(scratch);
  }
}

}  // namespace

std::vector<StoredFrame> storedFramesInFileOrder(const std::vector<FramePtr>& frames) {
  std::vector<StoredFrame> entries;
  entries.reserve(frames.size());
  bool ordered = true;
  std::uint64_t largestOffset = 0;
  for (const FramePtr& frame : frames) {
    if (frame->offset < 0) continue;
    const auto offset = static_cast<std::uint64_t>(frame->offset);
    // A box that was only ever appended to lists its frames in file order.
    if (offset < largestOffset) ordered = false;
    largestOffset = std::max(largestOffset, offset);
    entries.push_back(StoredFrame{frame->offset, frame->length, frame.get()});
  }
  if (ordered) return entries;
  if (entries.size() < kRadixFrom) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const StoredFrame& a, const StoredFrame& b) { return a.offset < b.offset; });
  } else {
    radixSortByOffset(entries, largestOffset);
  }
  return entries;
}

}  // namespace brimlo
