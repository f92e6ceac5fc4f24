#include "brimlo/util/small_block_cache.h"

#include <array>

namespace brimlo {

#ifdef _WIN32

void* SmallBlockCache::allocate(std::size_t bytes) { return ::operator new(bytes); }

void SmallBlockCache::deallocate(void* block, std::size_t) noexcept { ::operator delete(block); }

#else

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = SmallBlockCache::kMaxBytes / kGranule;

struct FreeBlock {
  FreeBlock* next;
};

/// One thread's kept blocks. Trivially destructible, so reaching it costs no
/// call and no first-use check on every allocation; the thread's kept blocks
/// are handed back by `Reaper`, which exists once the thread has kept one.
struct ThreadCache {
  std::array<FreeBlock*, kClasses> heads;
  std::array<std::size_t, kClasses> counts;
};

thread_local ThreadCache cache{};
thread_local bool reaperMade = false;
thread_local bool cacheGone = false;  // blocks freed after the reaper ran go to the global allocator

struct Reaper {
  ~Reaper() {
    cacheGone = true;
    for (std::size_t c = 0; c < kClasses; ++c) {
      while (FreeBlock* block = cache.heads[c]) {
        cache.heads[c] = block->next;
        ::operator delete(static_cast<void*>(block));
      }
      cache.counts[c] = 0;
    }
  }
};

void makeReaper() {
  thread_local Reaper reaper;
  static_cast<void>(reaper);
  reaperMade = true;
}

std::size_t classOf(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kGranule; }

}  // namespace

void* SmallBlockCache::allocate(std::size_t bytes) {
  if (bytes > kMaxBytes || cacheGone) return ::operator new(bytes);
  const std::size_t c = classOf(bytes);
  if (FreeBlock* block = cache.heads[c]) {
    cache.heads[c] = block->next;
    --cache.counts[c];
    return block;
  }
  return ::operator new((c + 1) * kGranule);
}

void SmallBlockCache::deallocate(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (bytes > kMaxBytes || cacheGone) {
    ::operator delete(block);
    return;
  }
  const std::size_t c = classOf(bytes);
  if (cache.counts[c] >= kKeptPerClass) {
    ::operator delete(block);
    return;
  }
  if (!reaperMade) makeReaper();
  auto* free = static_cast<FreeBlock*>(block);
  free->next = cache.heads[c];
  cache.heads[c] = free;
  ++cache.counts[c];
}

#endif

}  // namespace brimlo
