// Sales carved out of shared chunks: each keeps its own lines and texts
// whatever the threads that made and released them, and the chunks go back
// to the heap once every sale made in them is gone.

#include "brimlo/util/block_chunks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "models/sale.h"

namespace {

using brimlo::BlockChunks;

// Sales of one line to a few hundred.
std::size_t linesOf(std::size_t n) { return n % 97 == 0 ? 150 + n % 300 : 1 + n % 5; }

std::shared_ptr<Sale> numberedSale(std::size_t n, std::size_t count) {
  std::vector<SaleItem> lines;
  for (std::size_t l = 0; l < count; ++l)
    lines.emplace_back("Producto " + std::to_string(l), double(n), double(l), std::int64_t(n + l));
  return Sale::create(std::move(lines),
                      brimlo::DateTime::fromMicrosecondsSinceEpoch(std::int64_t(n) * 1000, n % 2 == 0),
                      "id-" + std::to_string(n), n % 3 == 0 ? "comentario " + std::to_string(n) : "");
}

std::shared_ptr<Sale> numberedSale(std::size_t n) { return numberedSale(n, linesOf(n)); }

void expectIntact(const Sale& sale, std::size_t n, std::size_t count) {
  ASSERT_EQ(sale.items().size(), count);
  for (std::size_t l = 0; l < count; ++l) {
    const SaleItem& line = sale.items()[l];
    ASSERT_EQ(line.productName(), "Producto " + std::to_string(l));
    ASSERT_EQ(line.price(), double(n));
    ASSERT_EQ(line.cost(), double(l));
    ASSERT_EQ(line.quantity(), std::int64_t(n + l));
  }
  EXPECT_EQ(sale.date().microsecondsSinceEpoch(), std::int64_t(n) * 1000);
  EXPECT_EQ(sale.date().isUtc(), n % 2 == 0);
  EXPECT_EQ(sale.id(), "id-" + std::to_string(n));
  EXPECT_EQ(sale.comment(), n % 3 == 0 ? "comentario " + std::to_string(n) : "");
}

void expectIntact(const Sale& sale, std::size_t n) { expectIntact(sale, n, linesOf(n)); }

// As a parallel replay makes them: four threads decode, the calling thread
// keeps the sales, edits drop some on the way, and the threads end.
TEST(BlockChunks, SalesMadeOnSeveralThreadsStayIntactAndTheirChunksGoBackWithThem) {
  const std::size_t chunksBefore = BlockChunks::liveChunks();
  constexpr std::size_t kThreads = 4, kPerThread = 5000;
  std::vector<std::shared_ptr<Sale>> sales(kThreads * kPerThread);
  {
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (std::size_t i = 0; i < kPerThread; ++i) {
          const std::size_t n = t * kPerThread + i;
          sales[n] = numberedSale(n);
          if (i % 7 == 3) sales[n - 1].reset();  // released on the thread that made it
        }
        BlockChunks::closeThreadChunk();  // what a MinGW thread must do, harmless elsewhere
      });
    for (std::thread& thread : threads) thread.join();
  }
  for (std::size_t n = 0; n < sales.size(); ++n)
    if (sales[n]) expectIntact(*sales[n], n);
  EXPECT_TRUE(BlockChunks::liveChunks() == 0 || BlockChunks::liveChunks() > chunksBefore);  // 0: sanitizer build

  // Released on another thread, in random order: the last one out of a chunk
  // gives it back.
  std::shuffle(sales.begin(), sales.end(), std::mt19937(5));
  std::thread([&] {
    for (std::size_t i = 0; i < sales.size() / 2; ++i) sales[i].reset();
  }).join();
  sales.clear();
  EXPECT_EQ(BlockChunks::liveChunks(), chunksBefore);
}

// A sale whose lines do not fit the sales carved beside it: its block goes
// with it, also while the thread that made it carves on.
TEST(BlockChunks, ABigSaleGoesWithItsOwnChunk) {
  const std::shared_ptr<Sale> small = numberedSale(1);
  const std::size_t chunks = BlockChunks::liveChunks();
  const std::size_t bigLines = BlockChunks::kChunkBytes / 16 / sizeof(SaleItem) + 1;
  std::shared_ptr<Sale> big = numberedSale(2, bigLines);
  expectIntact(*big, 2, bigLines);
  EXPECT_EQ(BlockChunks::liveChunks(), chunks == 0 ? 0 : chunks + 1);
  big.reset();
  EXPECT_EQ(BlockChunks::liveChunks(), chunks);
  expectIntact(*small, 1);
}

TEST(BlockChunks, BlocksAreAlignedAndDoNotOverlap) {
  std::vector<std::pair<std::uintptr_t, std::size_t>> blocks;
  for (std::size_t bytes : {1, 7, 8, 9, 100, 255, 4095, 4096, 10000, 3, 64}) {
    void* block = BlockChunks::allocate(bytes);
    std::fill_n(static_cast<unsigned char*>(block), bytes, static_cast<unsigned char>(bytes));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % BlockChunks::kAlignment, 0u);
    blocks.emplace_back(reinterpret_cast<std::uintptr_t>(block), bytes);
  }
  for (const auto& [at, bytes] : blocks) {
    const auto* p = reinterpret_cast<const unsigned char*>(at);
    EXPECT_TRUE(std::all_of(p, p + bytes, [&](unsigned char c) { return c == static_cast<unsigned char>(bytes); }));
  }
  for (const auto& [at, bytes] : blocks) BlockChunks::release(reinterpret_cast<void*>(at));
}

}  // namespace
