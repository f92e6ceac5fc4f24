#include "brimlo/crypto/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace brimlo {
namespace {

std::span<const std::uint8_t> ascii(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Bit by bit, straight from the definition; slow but obviously right.
std::uint32_t referenceCrc(const std::uint8_t* p, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

TEST(Crc32, KnownCheckValues) {
  struct Case {
    std::string_view text;
    std::uint32_t crc;
  };
  const Case cases[] = {
      {"", 0x00000000u},
      {"123456789", 0xCBF43926u},
      {"a", 0xE8B7BE43u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const auto& c : cases) EXPECT_EQ(Crc32::compute(ascii(c.text)), c.crc) << '"' << c.text << '"';
}

TEST(Crc32, OffsetAndLengthSelectTheRange) {
  const std::string_view text = "xx123456789yy";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  EXPECT_EQ(Crc32::compute(bytes, 2, 9), 0xCBF43926u);
  EXPECT_EQ(Crc32::compute(bytes, 5, 0), 0u);
}

// Long inputs run through several interleaved register chains that are joined
// afterwards; lengths and alignments around every block boundary must agree
// with the plain definition.
TEST(Crc32, MatchesTheDefinitionForAllLengthsAndAlignments) {
  std::vector<std::uint8_t> data(9000);
  std::mt19937 rng(42);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  const std::size_t lengths[] = {1,    7,    8,    9,    15,   16,   17,   127,  128,  129,  511,  512, 513,
                                 1023, 1024, 1025, 2047, 2048, 2049, 2055, 4096, 4100, 8191, 8192, 8960};
  for (std::size_t length : lengths) {
    for (std::size_t offset : {0u, 1u, 3u, 5u}) {
      EXPECT_EQ(Crc32::compute(data.data(), offset, length), referenceCrc(data.data() + offset, length))
          << "length " << length << ", offset " << offset;
    }
  }
}

// The folding path takes inputs of 64 bytes and more in 16-byte steps and
// hands the rest to the tables: every length up to a few folding rounds, at
// every alignment, must agree with the definition, and so must the tables
// alone, which serve processors without carry-less multiplication.
TEST(Crc32, BothImplementationsMatchTheDefinitionAroundFoldingBoundaries) {
  std::vector<std::uint8_t> data(700);
  std::mt19937 rng(7);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  for (std::size_t length = 0; length <= 600; ++length) {
    for (std::size_t offset : {0u, 1u, 8u, 13u}) {
      const std::uint32_t expected = referenceCrc(data.data() + offset, length);
      ASSERT_EQ(Crc32::compute(data.data(), offset, length), expected) << "length " << length << ", offset " << offset;
      ASSERT_EQ(Crc32::computePortable(data.data(), offset, length), expected)
          << "length " << length << ", offset " << offset;
    }
  }
}

}  // namespace
}  // namespace brimlo
