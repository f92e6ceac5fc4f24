/*
 * Checks and decodes UTF-8 one sequence at a time. The scan skips ASCII itself and hands each
 * other lead byte to the decoder, whose zero result marks the offset to report.
 */
#include "brimlo/util/utf8.h"

#include <cstring>

namespace brimlo::utf8 {

std::size_t decode(const std::uint8_t* bytes, std::size_t available, char32_t& codePoint) noexcept {
  if (available == 0) return 0;
  const std::uint8_t lead = bytes[0];
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  std::size_t length;
  char32_t value;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;  // a continuation byte or 0xF8..0xFF cannot start a sequence
  }
  if (available < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (bytes[i] & 0x3F);
  }
  // The minimum catches overlong forms: C0 80 gives value 0, below 0x80, and is refused. codePoint
  // is written after this test, so failure leaves it untouched.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  codePoint = value;
  return length;
}

std::optional<std::size_t> firstInvalidByteInMixed(const std::uint8_t* bytes, std::size_t length) noexcept {
  std::size_t i = 0;
  while (i < length) {
    // Runs of plain ASCII between the other characters: eight bytes at a time.
    if (length - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      // ASCII bytes have the top bit clear, so one mask tests eight whatever the byte order. A
      // word with any other byte goes through the single steps below.
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    char32_t codePoint;
    const std::size_t used = decode(bytes + i, length - i, codePoint);
    if (used == 0) return i;
    i += used;
  }
  return std::nullopt;
}

}  // namespace brimlo::utf8
