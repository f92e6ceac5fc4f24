#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "brimlo/binary/binary_reader.h"
#include "brimlo/box/frame.h"
#include "brimlo/registry/type_registry.h"

namespace brimlo {

/// Decodes values, keys and frames from a byte array in place (nothing is
/// copied except the strings, lists and byte lists it returns). The array and
/// the registry must outlive the reader, and the registry must outlive any
/// BrimloList the reader returns.
///
/// Every read throws RangeError "Not enough bytes available." when it would
/// pass the limit, DecodingError for malformed UTF-8 and BrimloError for an
/// unknown type id, an unknown key kind or values nested deeper than
/// kMaxNestingDepth.
///
/// Integers are stored as float64 and read by truncation toward zero. A
/// stored NaN reads as 0 and numbers beyond the int64 range saturate at its
/// ends, so a damaged or foreign payload cannot cause undefined behaviour.
class BinaryReaderImpl final : public BinaryReader {
 public:
  BinaryReaderImpl(const std::uint8_t* data, std::size_t length, const TypeRegistry& registry);
  BinaryReaderImpl(std::span<const std::uint8_t> bytes, const TypeRegistry& registry)
      : BinaryReaderImpl(bytes.data(), bytes.size(), registry) {}

  std::size_t availableBytes() const override { return limit_ - offset_; }
  std::size_t usedBytes() const override { return offset_; }

  void skip(std::size_t bytes) override;
  std::uint8_t readByte() override;
  std::uint32_t readUint32() override;
  std::int64_t readInt() override;
  double readDouble() override;
  bool readBool() override;
  std::string readString(std::optional<std::uint32_t> byteCount = std::nullopt) override;
  Bytes readByteList() override;
  IntList readIntList() override;
  DoubleList readDoubleList() override;
  BoolList readBoolList() override;
  StringList readStringList() override;
  ValueList readList() override;
  ValueMap readMap() override;
  std::shared_ptr<BrimloListImpl> readBrimloList() override;
  BoxKey readKey() override;
  Value read() override;
  std::span<const std::uint8_t> directBytes(int extraLevels) const override;
  const TypeAdapter* adapterForTypeId(int typeId) const override;

  /// Narrows the readable region to the next `bytes` bytes; RangeError when
  /// they pass the current limit.
  void _limitAvailableBytes(std::size_t bytes);
  /// Makes the whole array readable again.
  void _resetLimit() noexcept { limit_ = length_; }

  /// Reads the frame at the offset. Returns nullptr, consuming nothing, when
  /// the frame is not intact (cut off, length below 8, checksum mismatch).
  /// An intact frame that cannot be decoded throws like `read`. The frame's
  /// offset is set to `position`, its length to L.
  FramePtr readFrame(std::int64_t position);

 private:
  void require(std::size_t bytes) const {
    if (limit_ - offset_ < bytes) throwNotEnoughBytes();
  }
  [[noreturn]] static void throwNotEnoughBytes();
  // Inline forms of readByte and readUint32 for the reader's own use: every
  // frame's key kind, key and type id go through them.
  std::uint8_t takeByte() {
    require(1);
    return data_[offset_++];
  }
  std::uint32_t takeUint32() {
    require(4);
    const std::uint8_t* p = data_ + offset_;
    offset_ += 4;
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
  }
  double doubleAt(std::size_t at) const noexcept;

  const std::uint8_t* data_;
  std::size_t length_;
  const TypeRegistry& registry_;
  std::size_t limit_;
  std::size_t offset_ = 0;
  int depth_ = 0;
};

}  // namespace brimlo
