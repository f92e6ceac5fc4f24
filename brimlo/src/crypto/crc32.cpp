#include "brimlo/crypto/crc32.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#include <immintrin.h>
#endif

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

// --- carry-less multiplication (x86 PCLMULQDQ) ------------------------------
//
// The data is folded 64 bytes at a time in four 128-bit lanes: a lane X is
// moved forward by D bits as X_hi * x^(64 + D) + X_lo * x^D, with both powers
// reduced modulo P, which keeps the lane congruent to the data it stands for
// while its degree stays below 128. In the reflected bit order a lane's first
// quadword holds X_hi, and a carry-less product of two reflected values comes
// out multiplied by x once more, hence the powers D + 63 and D - 1 below. The
// last lane is reduced to a register by the table code, which computes
// (bytes * x^32) mod P from a zero register.

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define BRIMLO_CRC32_CLMUL 1
#endif

#ifdef BRIMLO_CRC32_CLMUL

// x^n mod P in the normal bit order (bit j is the coefficient of x^j).
constexpr std::uint64_t powerModP(int n) {
  constexpr std::uint64_t kNormalPolynomial = 0x104C11DB7ull;  // x^32 + ..., unreflected
  std::uint64_t r = 1;
  for (int i = 0; i < n; ++i) {
    r <<= 1;
    if (r & (std::uint64_t{1} << 32)) r ^= kNormalPolynomial;
  }
  return r;
}

// A polynomial of degree below 64 in the reflected order of a quadword (bit i
// is the coefficient of x^(63 - i)).
constexpr std::uint64_t reflect64(std::uint64_t normal) {
  std::uint64_t r = 0;
  for (int j = 0; j < 64; ++j) {
    if ((normal >> j) & 1) r |= std::uint64_t{1} << (63 - j);
  }
  return r;
}

struct FoldConstants {
  std::uint64_t forHigh;  // multiplies the lane's first quadword
  std::uint64_t forLow;
};

constexpr FoldConstants foldBy(int bits) { return {reflect64(powerModP(bits + 63)), reflect64(powerModP(bits - 1))}; }

constexpr FoldConstants kFold512 = foldBy(512);
constexpr FoldConstants kFold128 = foldBy(128);

bool cpuHasClmul() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  return (c & bit_PCLMUL) != 0 && (d & bit_SSE2) != 0;
}

const bool kHasClmul = cpuHasClmul();

__attribute__((target("pclmul,sse2"))) inline __m128i foldLane(__m128i lane, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11));
}

__attribute__((target("pclmul,sse2"))) inline __m128i load16(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Consumes the whole 16-byte blocks of at least 64 bytes; gives the register
// after them and leaves p and length on the rest.
__attribute__((target("pclmul,sse2"))) std::uint32_t foldBlocks(std::uint32_t crc, const std::uint8_t*& p,
                                                                std::size_t& length) {
  const __m128i k512 =
      _mm_set_epi64x(static_cast<long long>(kFold512.forLow), static_cast<long long>(kFold512.forHigh));
  const __m128i k128 =
      _mm_set_epi64x(static_cast<long long>(kFold128.forLow), static_cast<long long>(kFold128.forHigh));
  __m128i x0 = _mm_xor_si128(load16(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = load16(p + 16);
  __m128i x2 = load16(p + 32);
  __m128i x3 = load16(p + 48);
  p += 64;
  length -= 64;
  while (length >= 64) {
    x0 = _mm_xor_si128(foldLane(x0, k512), load16(p));
    x1 = _mm_xor_si128(foldLane(x1, k512), load16(p + 16));
    x2 = _mm_xor_si128(foldLane(x2, k512), load16(p + 32));
    x3 = _mm_xor_si128(foldLane(x3, k512), load16(p + 48));
    p += 64;
    length -= 64;
  }
  __m128i x = _mm_xor_si128(foldLane(x0, k128), x1);
  x = _mm_xor_si128(foldLane(x, k128), x2);
  x = _mm_xor_si128(foldLane(x, k128), x3);
  while (length >= 16) {
    x = _mm_xor_si128(foldLane(x, k128), load16(p));
    p += 16;
    length -= 16;
  }
  alignas(16) std::uint8_t lane[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(lane), x);
  return stepBytes(0, lane, sizeof lane);
}

#endif  // BRIMLO_CRC32_CLMUL

}  // namespace

std::uint32_t Crc32::computePortable(const std::uint8_t* bytes, std::size_t offset, std::size_t length) noexcept {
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

std::uint32_t Crc32::compute(const std::uint8_t* bytes, std::size_t offset, std::size_t length) noexcept {
#ifdef BRIMLO_CRC32_CLMUL
  if (kHasClmul && length >= 64) {
    const std::uint8_t* p = bytes + offset;
    const std::uint32_t crc = foldBlocks(0xFFFFFFFFu, p, length);
    return stepBytes(crc, p, length) ^ 0xFFFFFFFFu;
  }
#endif
  return computePortable(bytes, offset, length);
}

}  // namespace brimlo
