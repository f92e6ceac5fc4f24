#pragma once

// The byte layout of one frame of a box file, as docs/file-format.md
// ("Frame") describes it:
//
//   length (uint32) | key kind (1 byte) + key | value | CRC-32 (uint32)
//
// The length counts the whole frame, its own field and the checksum
// included; the checksum covers every byte before it. All integers are
// little-endian.

#include <cstddef>
#include <cstdint>

namespace brimlo {

/// The frame's first field: its whole length.
inline constexpr std::size_t kFrameLengthSize = 4;
/// The frame's last field: the CRC-32 of the bytes before it.
inline constexpr std::size_t kFrameChecksumSize = 4;
/// The shortest length a frame may claim (a length and a checksum around
/// nothing); a claim below it is damage.
inline constexpr std::size_t kMinFrameLength = kFrameLengthSize + kFrameChecksumSize;

/// The key's first byte: which kind of key follows.
inline constexpr std::uint8_t kIntKeyKind = 0;
inline constexpr std::uint8_t kStringKeyKind = 1;
/// An integer key: its kind byte and the key as uint32.
inline constexpr std::size_t kIntKeySize = 1 + 4;
/// A text key before its UTF-8 bytes: its kind byte and a uint8 byte count.
inline constexpr std::size_t kStringKeyHeaderSize = 1 + 1;
/// Largest integer key that fits the key's uint32.
inline constexpr std::int64_t kMaxIntKey = 0xFFFFFFFF;

}  // namespace brimlo
