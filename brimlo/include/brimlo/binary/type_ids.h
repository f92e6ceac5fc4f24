#pragma once

#include <cstddef>
#include <cstdint>

namespace brimlo {

/// The type id byte that opens every encoded value. Ids 13 to 15 and 19 to 31
/// are unassigned; 32 to 255 belong to the application's codecs (their
/// application type id plus 32).
enum class TypeId : std::uint8_t {
  Null = 0,
  Int = 1,
  Double = 2,
  Bool = 3,
  String = 4,
  ByteList = 5,
  IntList = 6,
  DoubleList = 7,
  BoolList = 8,
  StringList = 9,
  List = 10,
  Map = 11,
  BrimloList = 12,
  DateTimeWithoutTZ = 16,
  BigInt = 17,
  DateTime = 18,
};

/// The first on-disk id of the application's codecs.
inline constexpr int kApplicationTypeIdOffset = 32;
/// The largest application type id (stored as 255).
inline constexpr int kMaxApplicationTypeId = 223;

/// Largest string key length (UTF-8 bytes), BrimloList box name length and
/// big integer text length that fit the encoding's uint8 length byte.
inline constexpr std::size_t kMaxShortTextLength = 255;

/// How deep lists, maps and records may nest inside one value. Both sides
/// enforce it: the writer never produces what the reader would refuse, and a
/// crafted file cannot exhaust the stack.
inline constexpr int kMaxNestingDepth = 512;

}  // namespace brimlo
