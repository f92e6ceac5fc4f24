#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "brimlo/util/block_chunks.h"
#include "brimlo/util/box_key.h"
#include "brimlo/util/value.h"

namespace brimlo {

/// A frame's encoded length L, or -1 while it has none. Reads and assigns as
/// the signed integer it stands for, but takes four bytes: L is a uint32 in
/// the file and at least 8, so 0 is free to mean "none". A box holds one
/// frame per entry, millions of them.
class FrameLength {
 public:
  constexpr FrameLength(std::int64_t length = -1) noexcept
      : stored_(length < 0 ? kNone : static_cast<std::uint32_t>(length)) {}
  constexpr operator std::int64_t() const noexcept { return stored_ == kNone ? -1 : std::int64_t{stored_}; }

 private:
  static constexpr std::uint32_t kNone = 0;
  std::uint32_t stored_;
};

/// The in-memory form of one stored entry (a value under a key, or the
/// deletion of a key). Frames are shared: the keystore holds them and the
/// file backend records the encoded length and file offset in the very frame
/// object it was given.
struct Frame {
  BoxKey key;
  Value value;               ///< null for a deletion frame
  std::int64_t offset = -1;  ///< file position of the frame's first byte; -1 until known
  FrameLength length;        ///< encoded length L in the file; -1 until written or read
  bool deleted = false;

  Frame() = default;
  // Key and value are moved straight into the new frame rather than
  // assigned over default ones: replay makes a frame for every entry.
  Frame(BoxKey key, Value value, bool deleted = false)
      : key(std::move(key)), value(std::move(value)), deleted(deleted) {}

  // A box keeps a frame per entry, millions of them: carved from shared
  // chunks, a frame and its control block take their own 80 bytes, not the
  // heap's next size class.
  static std::shared_ptr<Frame> make(BoxKey key, Value value) {
    return std::allocate_shared<Frame>(ChunkAllocator<Frame>(), std::move(key), std::move(value));
  }
  static std::shared_ptr<Frame> deletion(BoxKey key) {
    return std::allocate_shared<Frame>(ChunkAllocator<Frame>(), std::move(key), Value(), true);
  }

  bool hasLength() const noexcept { return length >= 0; }

  /// Key, value, length and deleted flag; the offset is not compared.
  friend bool operator==(const Frame& a, const Frame& b) {
    return a.key == b.key && a.value == b.value && a.length == b.length && a.deleted == b.deleted;
  }
  std::size_t hashCode() const;
  /// "Frame(key: K, value: V, length: L, offset: O)" or
  /// "Frame.deleted(key: K, length: L)"; an absent length shows as "null".
  std::string toString() const;
};

using FramePtr = std::shared_ptr<Frame>;

}  // namespace brimlo
