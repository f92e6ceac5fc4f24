#include "brimlo/util/block_chunks.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <new>

namespace brimlo {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCarve = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kCarve = false;
#else
constexpr bool kCarve = true;
#endif
#else
constexpr bool kCarve = true;
#endif

constexpr std::size_t kChunkBytes = BlockChunks::kChunkBytes;
constexpr std::size_t kAlignment = BlockChunks::kAlignment;
constexpr std::size_t kOwnChunkFrom = kChunkBytes / 16;

// The head of every chunk: how many hold it. While a thread carves from the
// chunk the count stands higher than any number of blocks by kOpen, so that
// releases never bring it to zero; the thread takes off kOpen less the blocks
// it carved when it moves on. No atomic step per block carved, then.
struct alignas(kAlignment) ChunkHead {
  std::atomic<std::size_t> holders;
};
constexpr std::size_t kHeadBytes = sizeof(ChunkHead);
constexpr std::size_t kOpen = std::size_t{1} << (sizeof(std::size_t) * 8 - 2);
static_assert(kHeadBytes % kAlignment == 0 && kHeadBytes < kChunkBytes);

std::atomic<std::size_t> liveChunkCount{0};

// A chunk aligned to its size, so that a block finds its chunk by its own
// address; `bytes` is the chunk's size, beyond kChunkBytes for a big block.
ChunkHead* newChunk(std::size_t bytes, std::size_t holders) {
  void* memory = ::operator new(bytes, std::align_val_t(kChunkBytes));
  liveChunkCount.fetch_add(1, std::memory_order_relaxed);
  return new (memory) ChunkHead{holders};
}

void dropHolders(ChunkHead* chunk, std::size_t count) noexcept {
  // acq_rel: whatever any holder wrote to its block happens before the chunk
  // goes back to the heap.
  if (chunk->holders.fetch_sub(count, std::memory_order_acq_rel) != count) return;
  chunk->~ChunkHead();
  ::operator delete(static_cast<void*>(chunk), std::align_val_t(kChunkBytes));
  liveChunkCount.fetch_sub(1, std::memory_order_relaxed);
}

// The chunk one thread carves from.
class OpenChunk {
 public:
  OpenChunk() = default;
  OpenChunk(const OpenChunk&) = delete;
  OpenChunk& operator=(const OpenChunk&) = delete;
#if !defined(__MINGW32__)
  // MinGW runs the destructors of thread_local objects after the thread's
  // own storage is gone (a crash in the heap as the thread ends), so there
  // the object stays trivially destructible and threads close their chunk
  // themselves (BlockChunks::closeThreadChunk).
  ~OpenChunk() { close(); }
#endif

  void* carve(std::size_t bytes) {
    if (static_cast<std::size_t>(end_ - next_) < bytes) {
      ChunkHead* fresh = newChunk(kChunkBytes, kOpen);  // may throw: the open chunk stays as it was
      close();
      chunk_ = fresh;
      next_ = reinterpret_cast<std::byte*>(fresh) + kHeadBytes;
      end_ = reinterpret_cast<std::byte*>(fresh) + kChunkBytes;
    }
    void* block = next_;
    next_ += bytes;
    ++carved_;
    return block;
  }

  void close() noexcept {
    if (chunk_) dropHolders(chunk_, kOpen - carved_);
    chunk_ = nullptr;
    next_ = end_ = nullptr;
    carved_ = 0;
  }

 private:
  ChunkHead* chunk_ = nullptr;
  std::byte* next_ = nullptr;
  std::byte* end_ = nullptr;
  std::size_t carved_ = 0;
};

thread_local OpenChunk openChunk;

}  // namespace

void* BlockChunks::allocate(std::size_t bytes) {
  if constexpr (!kCarve) return ::operator new(bytes);
  if (bytes > std::numeric_limits<std::size_t>::max() - kChunkBytes) throw std::bad_alloc();
  bytes = (std::max<std::size_t>(bytes, 1) + kAlignment - 1) / kAlignment * kAlignment;
  if (bytes >= kOwnChunkFrom) return reinterpret_cast<std::byte*>(newChunk(kHeadBytes + bytes, 1)) + kHeadBytes;
  return openChunk.carve(bytes);
}

void BlockChunks::closeThreadChunk() noexcept {
  if constexpr (kCarve) openChunk.close();
}

void BlockChunks::release(void* block) noexcept {
  if constexpr (!kCarve) {
    ::operator delete(block);
    return;
  }
  dropHolders(reinterpret_cast<ChunkHead*>(reinterpret_cast<std::uintptr_t>(block) & ~std::uintptr_t{kChunkBytes - 1}),
              1);
}

std::size_t BlockChunks::liveChunks() noexcept { return liveChunkCount.load(std::memory_order_relaxed); }

}  // namespace brimlo
