#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "brimlo/util/box_key.h"
#include "brimlo/util/value.h"

namespace brimlo {

struct Frame;
struct ResolvedAdapter;

/// Encoder of the value format (see docs/file-format.md). Codecs write their
/// payload through this interface. Writes never fail for lack of room; `write`
/// throws BrimloError for a value without a codec.
class BinaryWriter {
 public:
  virtual ~BinaryWriter() = default;

  virtual void writeByte(int byte) = 0;
  virtual void writeUint32(std::uint32_t value) = 0;
  virtual void writeInt(std::int64_t value) = 0;  ///< as float64
  virtual void writeDouble(double value) = 0;
  virtual void writeBool(bool value) = 0;
  virtual void writeString(std::string_view utf8, bool writeByteCount = true) = 0;
  virtual void writeByteList(const Bytes& bytes) = 0;
  virtual void writeIntList(const IntList& list) = 0;
  virtual void writeDoubleList(const DoubleList& list) = 0;
  virtual void writeBoolList(const BoolList& list) = 0;
  virtual void writeStringList(const StringList& list) = 0;
  virtual void writeList(const ValueList& list) = 0;
  virtual void writeMap(const ValueMap& map) = 0;
  virtual void writeBrimloList(const BrimloListImpl& list) = 0;
  virtual void writeKey(const BoxKey& key) = 0;
  /// The type id byte and the payload of any value.
  virtual void write(const Value& value) = 0;
  /// A string as one complete value: the bytes and checks of write() of a
  /// string Value, without making one.
  virtual void writeStringValue(std::string_view utf8) = 0;
  /// A list of values as one complete value, whose element i is written by
  /// `writeElement(i)` as one complete value: the bytes, checks and nesting of
  /// write() of the equivalent ValueList, without building it.
  virtual void writeListValue(std::size_t count, const std::function<void(std::size_t)>& writeElement) = 0;

  // --- for codecs that write their usual layout as one piece ---------------
  // Such a codec asks which registry entries write() would use for the values
  // it holds and, when they are the ones it expects, puts the very bytes
  // write() would produce into room taken with appendRaw; otherwise it writes
  // value by value as usual. A writer that offers none of this (the defaults)
  // always gets the ordinary path.

  /// The registry entry write() would use for `value` (a record, date-time or
  /// big integer), or nullptr: also when values nested `extraLevels` below
  /// the current one would pass the nesting limit.
  virtual const ResolvedAdapter* directAdapterFor(const Value& value, int extraLevels) const {
    (void)value;
    (void)extraLevels;
    return nullptr;
  }
  /// Room for `count` more bytes at the end of what is written, which the
  /// caller fills before any other call to the writer: they count as written
  /// as they are (no count, no checks). nullptr when the writer offers none.
  virtual std::uint8_t* appendRaw(std::size_t count) {
    (void)count;
    return nullptr;
  }
};

}  // namespace brimlo
