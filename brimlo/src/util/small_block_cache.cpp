#include "util/small_block_cache.h"

#include <array>

namespace brimlo {

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = SmallBlockCache::kMaxBytes / kGranule;

struct FreeBlock {
  FreeBlock* next;
};

/// One thread's kept blocks. Blocks freed while the thread is shutting down,
/// after this is gone, go straight to the global allocator.
struct ThreadCache {
  std::array<FreeBlock*, kClasses> heads{};
  std::array<std::size_t, kClasses> counts{};
  ~ThreadCache();
};

thread_local bool cacheGone = false;  // trivially destructible: readable to the thread's end
thread_local ThreadCache cache;

ThreadCache::~ThreadCache() {
  cacheGone = true;
  for (std::size_t c = 0; c < kClasses; ++c) {
    while (FreeBlock* block = heads[c]) {
      heads[c] = block->next;
      ::operator delete(static_cast<void*>(block));
    }
  }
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
  auto* free = static_cast<FreeBlock*>(block);
  free->next = cache.heads[c];
  cache.heads[c] = free;
  ++cache.counts[c];
}

}  // namespace brimlo
