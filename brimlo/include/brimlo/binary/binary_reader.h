#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "brimlo/util/box_key.h"
#include "brimlo/util/value.h"

namespace brimlo {

class TypeAdapter;

/// A stored integer (a float64) as an integer: truncated toward zero, NaN
/// gives 0 and numbers beyond the int64 range give its nearest end.
std::int64_t truncateToInt64(double d) noexcept;

/// Decoder of the value format. Every read throws RangeError
/// "Not enough bytes available." when it would pass the reader's limit.
class BinaryReader {
 public:
  virtual ~BinaryReader() = default;

  /// Bytes between the offset and the limit.
  virtual std::size_t availableBytes() const = 0;
  virtual std::size_t usedBytes() const = 0;  ///< the offset

  virtual void skip(std::size_t bytes) = 0;
  virtual std::uint8_t readByte() = 0;
  virtual std::uint32_t readUint32() = 0;
  virtual std::int64_t readInt() = 0;  ///< float64 truncated toward zero
  virtual double readDouble() = 0;
  virtual bool readBool() = 0;
  /// UTF-8 text of `byteCount` bytes; reads a uint32 count first when none is
  /// given. Throws DecodingError for malformed UTF-8.
  virtual std::string readString(std::optional<std::uint32_t> byteCount = std::nullopt) = 0;
  virtual Bytes readByteList() = 0;
  virtual IntList readIntList() = 0;
  virtual DoubleList readDoubleList() = 0;
  virtual BoolList readBoolList() = 0;
  virtual StringList readStringList() = 0;
  virtual ValueList readList() = 0;
  virtual ValueMap readMap() = 0;
  virtual std::shared_ptr<BrimloListImpl> readBrimloList() = 0;
  virtual BoxKey readKey() = 0;
  /// One complete value: type id byte and payload.
  virtual Value read() = 0;

  // --- for codecs that parse their usual layout straight from the bytes ---
  // Such a codec looks at the bytes without consuming them and, when they
  // hold exactly the layout it expects, builds its record from them and
  // skip()s past them; for anything else it reads value by value as usual,
  // which gives every result and error of the ordinary path. A reader that
  // offers none of this (the defaults) always gets the ordinary path.

  /// The bytes from the offset up to the limit; empty when values nested
  /// `extraLevels` below the current one would pass the nesting limit.
  virtual std::span<const std::uint8_t> directBytes(int extraLevels) const {
    (void)extraLevels;
    return {};
  }
  /// The codec that read() would use for the type id byte `typeId`, or
  /// nullptr.
  virtual const TypeAdapter* adapterForTypeId(int typeId) const {
    (void)typeId;
    return nullptr;
  }
};

}  // namespace brimlo
