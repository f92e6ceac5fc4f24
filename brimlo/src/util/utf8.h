#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brimlo::utf8 {

/// Decodes the code point that starts at `bytes[0]`, strictly: no overlong
/// forms, no surrogates (U+D800..U+DFFF), nothing above U+10FFFF, no cut-off
/// sequence. Returns the number of bytes used (1 to 4) and stores the code
/// point, or returns 0 when the bytes there are not well-formed UTF-8.
std::size_t decode(const std::uint8_t* bytes, std::size_t available, char32_t& codePoint) noexcept;

/// Offset of the first byte that does not start a well-formed sequence, or
/// nullopt when all of `bytes` is well-formed UTF-8.
std::optional<std::size_t> firstInvalidByte(const std::uint8_t* bytes, std::size_t length) noexcept;

inline std::optional<std::size_t> firstInvalidByte(std::string_view text) noexcept {
  return firstInvalidByte(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace brimlo::utf8
