#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace brimlo::utf8 {

/// Decodes the code point that starts at `bytes[0]`, strictly: no overlong
/// forms, no surrogates (U+D800..U+DFFF), nothing above U+10FFFF, no cut-off
/// sequence. Returns the number of bytes used (1 to 4) and stores the code
/// point, or returns 0 when the bytes there are not well-formed UTF-8.
std::size_t decode(const std::uint8_t* bytes, std::size_t available, char32_t& codePoint) noexcept;

/// True when every byte is below 0x80 (plain ASCII, which is well-formed
/// UTF-8). Reads whole words, a few of them overlapping, with no branch per
/// byte: most stored texts (ids, most names and comments) are plain ASCII.
inline bool isAscii(const std::uint8_t* bytes, std::size_t length) noexcept {
  constexpr std::uint64_t kHigh64 = 0x8080808080808080ULL;
  if (length >= 8) {
    std::uint64_t any = 0;
    std::uint64_t word;
    for (std::size_t i = 0; i + 8 <= length; i += 8) {
      std::memcpy(&word, bytes + i, 8);
      any |= word;
    }
    std::memcpy(&word, bytes + length - 8, 8);  // the tail, overlapping the last whole word
    return ((any | word) & kHigh64) == 0;
  }
  if (length >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, bytes, 4);
    std::memcpy(&tail, bytes + length - 4, 4);
    return ((head | tail) & 0x80808080U) == 0;
  }
  std::uint8_t any = 0;
  for (std::size_t i = 0; i < length; ++i) any |= bytes[i];
  return (any & 0x80) == 0;
}

/// Offset of the first byte that does not start a well-formed sequence, in
/// text that is not plain ASCII; nullopt when all of it is well-formed.
std::optional<std::size_t> firstInvalidByteInMixed(const std::uint8_t* bytes, std::size_t length) noexcept;

/// Offset of the first byte that does not start a well-formed sequence, or
/// nullopt when all of `bytes` is well-formed UTF-8.
inline std::optional<std::size_t> firstInvalidByte(const std::uint8_t* bytes, std::size_t length) noexcept {
  if (isAscii(bytes, length)) return std::nullopt;
  return firstInvalidByteInMixed(bytes, length);
}

inline std::optional<std::size_t> firstInvalidByte(std::string_view text) noexcept {
  return firstInvalidByte(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace brimlo::utf8
