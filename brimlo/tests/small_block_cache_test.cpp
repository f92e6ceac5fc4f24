#include "brimlo/util/small_block_cache.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace brimlo {
namespace {

TEST(SmallBlockCache, AFreedBlockIsHandedOutAgainForTheSameSizeClass) {
  if (!SmallBlockCache::kKeepsBlocks) GTEST_SKIP() << "this build keeps no blocks";
  void* first = SmallBlockCache::allocate(40);
  SmallBlockCache::deallocate(first, 40);
  // 33..48 bytes share a class: the kept block serves any of them.
  void* again = SmallBlockCache::allocate(48);
  EXPECT_EQ(again, first);
  void* other = SmallBlockCache::allocate(16);
  EXPECT_NE(other, first);
  SmallBlockCache::deallocate(again, 48);
  SmallBlockCache::deallocate(other, 16);
}

// Blocks made on one thread may be freed on another, whose exit hands every
// block it kept back to the global allocator (the leak checker of the
// sanitizer run would report any it forgot).
TEST(SmallBlockCache, AThreadThatExitsGivesBackTheBlocksItKept) {
  if (!SmallBlockCache::kKeepsBlocks) GTEST_SKIP() << "this build keeps no blocks";
  std::vector<void*> blocks;
  for (int i = 0; i < 10; ++i) blocks.push_back(SmallBlockCache::allocate(32 + 16 * (i % 3)));
  void* reused = nullptr;
  std::thread worker([&blocks, &reused] {
    for (std::size_t i = 0; i < blocks.size(); ++i) SmallBlockCache::deallocate(blocks[i], 32 + 16 * (i % 3));
    reused = SmallBlockCache::allocate(32);  // the last 32-byte block this thread kept
    SmallBlockCache::deallocate(reused, 32);
  });
  worker.join();
  EXPECT_EQ(reused, blocks[9]);
}

}  // namespace
}  // namespace brimlo
