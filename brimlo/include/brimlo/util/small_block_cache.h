#pragma once

#include <cstddef>
#include <new>

namespace brimlo {

/// Recycles the small blocks that asynchronous operations allocate and free
/// by the dozen per write (coroutine frames, completion states): each thread
/// keeps the blocks it freed, by size class, and hands them out again before
/// asking the global allocator. A block may be freed on another thread than
/// the one that allocated it. Each class keeps at most kKeptPerClass blocks;
/// the rest, and every block above kMaxBytes, go to the global allocator.
///
/// Windows builds keep no blocks (kKeepsBlocks): a thread's kept blocks are
/// handed back by a thread_local destructor at the thread's exit, and with
/// MinGW's emulated thread-local storage those destructors may run after the
/// thread's storage is freed.
class SmallBlockCache {
 public:
#ifdef _WIN32
  static constexpr bool kKeepsBlocks = false;
#else
  static constexpr bool kKeepsBlocks = true;
#endif
  static constexpr std::size_t kMaxBytes = 512;
  static constexpr std::size_t kKeptPerClass = 64;

  /// At least `bytes` bytes, aligned for any fundamental type. Throws
  /// std::bad_alloc.
  static void* allocate(std::size_t bytes);
  /// Gives back a block from allocate(bytes), with the same `bytes`.
  static void deallocate(void* block, std::size_t bytes) noexcept;
};

/// A standard allocator over SmallBlockCache, for allocate_shared.
template <class T>
struct SmallBlockAllocator {
  using value_type = T;
  SmallBlockAllocator() = default;
  template <class U>
  SmallBlockAllocator(const SmallBlockAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(SmallBlockCache::allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { SmallBlockCache::deallocate(p, n * sizeof(T)); }
  template <class U>
  friend bool operator==(const SmallBlockAllocator&, const SmallBlockAllocator<U>&) noexcept {
    return true;
  }
};

}  // namespace brimlo
