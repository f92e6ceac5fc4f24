#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "brimlo/binary/binary_writer.h"
#include "brimlo/registry/type_registry.h"

namespace brimlo {

/// Encodes values, keys and whole frames into one growable buffer. Made for
/// one batch of frames and then discarded; when a write throws, bytes of the
/// enclosing values stay in the buffer, so a failed batch must not be used.
///
/// Besides the failures of `write`, every operation refuses what the format
/// cannot hold with a BrimloError, before writing any byte of that item:
/// integer keys outside 0..4294967295, string keys over 255 UTF-8 bytes,
/// BrimloList box names over 255 bytes, strings that are not valid UTF-8,
/// counts over 4294967295 and values nested deeper than kMaxNestingDepth.
/// The registry must outlive the writer.
class BinaryWriterImpl final : public BinaryWriter {
 public:
  static constexpr std::size_t kInitialCapacity = 4096;

  explicit BinaryWriterImpl(const TypeRegistry& registry);

  void writeByte(int byte) override {
    ensureRoom(1);
    buffer_[offset_++] = static_cast<std::uint8_t>(byte & 0xFF);
  }
  void writeUint32(std::uint32_t value) override {
    ensureRoom(4);
    putUint32(value);
  }
  void writeInt(std::int64_t value) override;
  void writeDouble(double value) override {
    ensureRoom(8);
    putDouble(value);
  }
  void writeBool(bool value) override;
  void writeString(std::string_view utf8, bool writeByteCount = true) override;
  void writeByteList(const Bytes& bytes) override;
  void writeIntList(const IntList& list) override;
  void writeDoubleList(const DoubleList& list) override;
  void writeBoolList(const BoolList& list) override;
  void writeStringList(const StringList& list) override;
  void writeList(const ValueList& list) override;
  void writeMap(const ValueMap& map) override;
  /// Resolves the list against its box first (which may throw).
  void writeBrimloList(const BrimloListImpl& list) override;
  void writeKey(const BoxKey& key) override;
  void write(const Value& value) override;
  void writeStringValue(std::string_view utf8) override;
  void writeListValue(std::size_t count, const std::function<void(std::size_t)>& writeElement) override;
  const ResolvedAdapter* directAdapterFor(const Value& value, int extraLevels) const override;
  std::uint8_t* appendRaw(std::size_t count) override {
    ensureRoom(count);
    std::uint8_t* room = buffer_.get() + offset_;
    offset_ += count;
    return room;
  }

  /// Appends the frame: length, key, value (none for a deletion) and the
  /// CRC-32 of all of that. Returns the frame length L.
  std::uint32_t writeFrame(const Frame& frame);

  /// The bytes written so far; a view into the buffer, valid until the next
  /// write or the writer's end.
  std::span<const std::uint8_t> toBytes() const noexcept { return {buffer_.get(), offset_}; }
  std::size_t capacity() const noexcept { return capacity_; }
  /// Forgets the bytes written so far but keeps the buffer, so that one
  /// writer can encode batch after batch without allocating.
  void clear() noexcept {
    offset_ = 0;
    depth_ = 0;
  }

 private:
  // Encoding writes a few bytes at a time: the checks for room are inline,
  // only growing the buffer is not.
  void ensureRoom(std::size_t bytes) {
    if (capacity_ - offset_ < bytes) grow(bytes);
  }
  void grow(std::size_t bytes);
  void putRaw(const void* bytes, std::size_t length);
  // Room must have been made for these two.
  void putUint32(std::uint32_t value) noexcept {
    std::uint8_t* p = buffer_.get() + offset_;
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value >> 16);
    p[3] = static_cast<std::uint8_t>(value >> 24);
    offset_ += 4;
  }
  void putDouble(double value) noexcept {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    std::uint8_t* p = buffer_.get() + offset_;
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    offset_ += 8;
  }
  void writeCount(std::size_t count);
  /// Throws BrimloError for a string the format cannot hold.
  void checkString(std::string_view utf8);

  const TypeRegistry& registry_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t capacity_;
  std::size_t offset_ = 0;
  int depth_ = 0;
};

}  // namespace brimlo
