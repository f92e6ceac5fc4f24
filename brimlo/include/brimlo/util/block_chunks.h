#pragma once

#include <cstddef>

namespace brimlo {

/// Heap blocks carved one after another out of 2 MiB chunks, for what a big
/// box keeps by the million: its frames and records (a decoded sale is one
/// block of a few hundred bytes). The general heap rounds such a block up to its next
/// size class, about 15 % more on a ledger's mix of sizes, and keeps its
/// memory in one run per class; here a block takes its own size rounded to 8
/// bytes, and the blocks made one after another share pages. A chunk is one
/// huge page of the heap (heap/huge_page_heap.cpp), aligned to its size so
/// that a block finds its chunk from its own address.
///
/// Each thread carves from a chunk of its own. A chunk counts the blocks
/// still alive in it and goes back to the heap when the last of them is
/// released and its thread has moved on to another chunk (or ended); a block
/// may be released on any thread. Blocks above a sixteenth of a chunk get a
/// chunk of their own. In sanitizer builds every block is a plain heap block,
/// so that the sanitizer sees each use after a release.
///
/// The price: a chunk stays while any of its blocks lives, so memory comes
/// back only when the records made together go together (a box closed, a
/// ledger reloaded), not for every single record released.
class BlockChunks {
 public:
  static constexpr std::size_t kChunkBytes = std::size_t{2} << 20;
  /// Every block's alignment.
  static constexpr std::size_t kAlignment = 8;

  /// A block of `bytes`, aligned to kAlignment. std::bad_alloc when the heap
  /// has no room.
  static void* allocate(std::size_t bytes);
  /// Gives back a block from allocate(), on any thread.
  static void release(void* block) noexcept;
  /// Lets go of the calling thread's chunk, which goes back to the heap once
  /// its blocks are released; the thread's next block starts a new one. A
  /// thread that ends lets go of its chunk by itself, except in MinGW builds,
  /// where a thread that made blocks calls this before it ends (the replay's
  /// helper threads do) or its last chunk stays.
  static void closeThreadChunk() noexcept;

  /// The chunks taken from the heap and not yet given back (0 in sanitizer
  /// builds).
  static std::size_t liveChunks() noexcept;
};

/// An allocator for std::allocate_shared that takes its blocks from
/// BlockChunks. Stateless.
template <class T>
class ChunkAllocator {
 public:
  using value_type = T;

  ChunkAllocator() noexcept = default;
  template <class U>
  ChunkAllocator(const ChunkAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    static_assert(alignof(T) <= BlockChunks::kAlignment);
    return static_cast<T*>(BlockChunks::allocate(n * sizeof(T)));
  }
  void deallocate(T* block, std::size_t) noexcept { BlockChunks::release(block); }

  friend bool operator==(const ChunkAllocator&, const ChunkAllocator&) noexcept { return true; }
};

}  // namespace brimlo
