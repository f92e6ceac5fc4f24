#include "crypto/crc32.h"

#include <array>
#include <bit>
#include <cstring>

namespace brimlo {

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;

// Slicing by 8: table k holds the CRC register effect of a byte followed by k
// zero bytes, so 8 input bytes fold in with 8 independent lookups.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables makeTables() {
  Tables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? kPolynomial ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (std::size_t k = 1; k < t.size(); ++k) {
    for (std::size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
  return t;
}

constexpr Tables kTables = makeTables();

// Polynomials over GF(2) modulo the CRC polynomial, in the register's
// reflected bit order (x^0 is the top bit).
constexpr std::uint32_t multiplyModP(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t mask = 1u << 31; mask != 0; mask >>= 1) {
    if (a & mask) product ^= b;
    b = (b & 1) ? (b >> 1) ^ kPolynomial : b >> 1;
  }
  return product;
}

// kPowers[k] = x^(2^k) mod P.
constexpr std::array<std::uint32_t, 64> makePowers() {
  std::array<std::uint32_t, 64> p{};
  p[0] = 1u << 30;  // x^1
  for (std::size_t k = 1; k < p.size(); ++k) p[k] = multiplyModP(p[k - 1], p[k - 1]);
  return p;
}

constexpr std::array<std::uint32_t, 64> kPowers = makePowers();

// x^(8 * bytes) mod P: multiplying a register by it has the effect of feeding
// `bytes` zero bytes through the register.
constexpr std::uint32_t zeroBytesOperator(std::uint64_t bytes) {
  std::uint32_t result = 1u << 31;  // x^0
  const std::uint64_t bits = bytes * 8;
  for (std::size_t k = 0; k < 64; ++k) {
    if ((bits >> k) & 1) result = multiplyModP(result, kPowers[k]);
  }
  return result;
}

// Feeding a fixed number of zero bytes through the register is linear in the
// register, so it also works byte-wise by table: 4 lookups instead of a
// 32-step polynomial product.
using ShiftTable = std::array<std::array<std::uint32_t, 256>, 4>;

constexpr ShiftTable makeShiftTable(std::uint64_t bytes) {
  const std::uint32_t op = zeroBytesOperator(bytes);
  ShiftTable t{};
  for (std::uint32_t k = 0; k < 4; ++k) {
    for (std::uint32_t i = 0; i < 256; ++i) t[k][i] = multiplyModP(op, i << (8 * k));
  }
  return t;
}

inline std::uint32_t shiftBy(const ShiftTable& t, std::uint32_t crc) noexcept {
  return t[0][crc & 0xFF] ^ t[1][(crc >> 8) & 0xFF] ^ t[2][(crc >> 16) & 0xFF] ^ t[3][crc >> 24];
}

inline std::uint32_t loadLe32(const std::uint8_t* p) noexcept {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) {
    v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
  }
  return v;
}

inline std::uint32_t step8(std::uint32_t crc, const std::uint8_t* p) noexcept {
  // Only the first four bytes meet the register; the last four are looked up
  // straight from memory, which saves the shifts that would extract them.
  const std::uint32_t low = loadLe32(p) ^ crc;
  const std::uint32_t a =
      kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^ kTables[4][low >> 24];
  const std::uint32_t b = kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]];
  return a ^ b;
}

inline std::uint32_t stepBytes(std::uint32_t crc, const std::uint8_t* p, std::size_t length) noexcept {
  while (length >= 8) {
    crc = step8(crc, p);
    p += 8;
    length -= 8;
  }
  while (length-- > 0) crc = kTables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return crc;
}

// One register chain is bound by the latency of its lookups. Four chains over
// four consecutive blocks of a stripe keep the load units busy; their
// registers are then joined: crc(A B) = crc(A) shifted over |B| zero bytes,
// xor the register of B run from zero.
constexpr std::size_t kStreams = 4;
constexpr std::size_t kBlock = 128;
constexpr ShiftTable kShiftBlock = makeShiftTable(kBlock);

}  // namespace

std::uint32_t Crc32::compute(const std::uint8_t* bytes, std::size_t offset, std::size_t length) noexcept {
  const std::uint8_t* p = bytes + offset;
  std::uint32_t crc = 0xFFFFFFFFu;
  while (length >= kStreams * kBlock) {
    std::uint32_t r0 = crc, r1 = 0, r2 = 0, r3 = 0;
    for (std::size_t i = 0; i < kBlock; i += 8) {
      r0 = step8(r0, p + i);
      r1 = step8(r1, p + kBlock + i);
      r2 = step8(r2, p + 2 * kBlock + i);
      r3 = step8(r3, p + 3 * kBlock + i);
    }
    crc = shiftBy(kShiftBlock, shiftBy(kShiftBlock, shiftBy(kShiftBlock, r0) ^ r1) ^ r2) ^ r3;
    p += kStreams * kBlock;
    length -= kStreams * kBlock;
  }
  return stepBytes(crc, p, length) ^ 0xFFFFFFFFu;
}

}  // namespace brimlo
