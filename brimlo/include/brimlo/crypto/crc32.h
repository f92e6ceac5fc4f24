#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace brimlo {

/// The standard CRC-32 (IEEE 802.3): reflected polynomial 0xEDB88320,
/// register preset to 0xFFFFFFFF and inverted at the end. The checksum of the
/// ASCII text "123456789" is 0xCBF43926; of no bytes it is 0.
class Crc32 {
 public:
  /// CRC-32 of `length` bytes starting at `bytes + offset`. The caller
  /// guarantees that the range is readable.
  static std::uint32_t compute(const std::uint8_t* bytes, std::size_t offset, std::size_t length) noexcept;
  static std::uint32_t compute(std::span<const std::uint8_t> bytes) noexcept {
    return compute(bytes.data(), 0, bytes.size());
  }
  /// The same checksum by table lookups alone. compute() uses the processor's
  /// carry-less multiplication where it has one (x86 PCLMULQDQ) and this
  /// everywhere else; both give the same result for every input.
  static std::uint32_t computePortable(const std::uint8_t* bytes, std::size_t offset, std::size_t length) noexcept;
};

}  // namespace brimlo
