/*
 * Decodes keys, values and whole frames from a borrowed byte buffer. The cursor offset_ moves
 * forward as bytes are taken, and limit_ marks where they end. readFrame checks length and
 * checksum first, then narrows limit_ to the key and value and hands over to readKey and read.
 * read picks a payload reader by type id, lists and maps call back into it for their elements, and
 * depth_ counts those levels. A cut-off frame or a wrong checksum yields null, while content that
 * cannot be decoded throws.
 */
#include "brimlo/binary/binary_reader_impl.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "brimlo/binary/frame_layout.h"
#include "brimlo/binary/type_ids.h"
#include "brimlo/crypto/crc32.h"
#include "brimlo/object/brimlo_list.h"
#include "brimlo/util/errors.h"
#include "brimlo/util/utf8.h"

namespace brimlo {

namespace {

// Least significant byte first: 01 02 00 00 gives 513. The caller must have made sure that four
// bytes are there.
std::uint32_t uint32At(const std::uint8_t* p) noexcept {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

class NestingGuard {
 public:
  explicit NestingGuard(int& depth) : depth_(depth) {
    if (++depth_ > kMaxNestingDepth) {
      // The destructor does not run for an object whose constructor throws, so the level is given
      // back here.
      --depth_;
      throw BrimloError("Values are nested deeper than " + std::to_string(kMaxNestingDepth) +
                        " levels. Frame might be corrupted.");
    }
  }
  ~NestingGuard() { --depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  int& depth_;
};

/// Restores the reader's full limit when a frame's decoding throws.
class LimitReset {
 public:
  explicit LimitReset(BinaryReaderImpl& reader) : reader_(reader) {}
  ~LimitReset() { reader_._resetLimit(); }
  LimitReset(const LimitReset&) = delete;
  LimitReset& operator=(const LimitReset&) = delete;

 private:
  BinaryReaderImpl& reader_;
};

}  // namespace

// Converting a double outside the target range is undefined in C++, so such values are clamped and
// NaN becomes 0. Fractions are cut toward zero, -2.7 giving -2.
std::int64_t truncateToInt64(double d) noexcept {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (std::isnan(d)) return 0;
  if (d >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
  if (d <= -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

BinaryReaderImpl::BinaryReaderImpl(const std::uint8_t* data, std::size_t length, const TypeRegistry& registry)
    : data_(data), length_(length), registry_(registry), limit_(length) {}

void BinaryReaderImpl::throwNotEnoughBytes() { throw RangeError(kNotEnoughBytes); }

double BinaryReaderImpl::doubleAt(std::size_t at) const noexcept {
  std::uint64_t bits;
  // Copied, because the offset need not be a multiple of eight. The stored order is little-endian,
  // hence the swap on big-endian hosts.
  std::memcpy(&bits, data_ + at, 8);
  if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap64(bits);
  return std::bit_cast<double>(bits);
}

void BinaryReaderImpl::skip(std::size_t bytes) {
  require(bytes);
  offset_ += bytes;
}

std::uint8_t BinaryReaderImpl::readByte() { return takeByte(); }

std::uint32_t BinaryReaderImpl::readUint32() { return takeUint32(); }

std::int64_t BinaryReaderImpl::readInt() { return truncateToInt64(readDouble()); }

double BinaryReaderImpl::readDouble() {
  require(8);
  const double d = doubleAt(offset_);
  offset_ += 8;
  return d;
}

bool BinaryReaderImpl::readBool() { return readByte() != 0; }

// With byteCount given, no length is read from the buffer: readKey uses this for string keys,
// whose length is a single byte. Malformed text throws before offset_ moves past it.
std::string BinaryReaderImpl::readString(std::optional<std::uint32_t> byteCount) {
  const std::size_t count = byteCount ? *byteCount : readUint32();
  require(count);
  const std::uint8_t* start = data_ + offset_;
  if (const auto bad = utf8::firstInvalidByte(start, count)) {
    throw DecodingError("Malformed UTF-8 at byte " + std::to_string(*bad) + " of a " + std::to_string(count) +
                        "-byte string.");
  }
  offset_ += count;
  return std::string(reinterpret_cast<const char*>(start), count);
}

Bytes BinaryReaderImpl::readByteList() {
  const std::size_t count = readUint32();
  // Checked before the copy, so a damaged count throws instead of allocating for bytes that are
  // not there.
  require(count);
  Bytes bytes(data_ + offset_, data_ + offset_ + count);
  offset_ += count;
  return bytes;
}

IntList BinaryReaderImpl::readIntList() {
  const std::size_t count = readUint32();
  require(count * 8);  // the whole payload before anything is allocated
  IntList list(count);
  for (auto& v : list) {
    v = truncateToInt64(doubleAt(offset_));
    offset_ += 8;
  }
  return list;
}

DoubleList BinaryReaderImpl::readDoubleList() {
  const std::size_t count = readUint32();
  require(count * 8);
  DoubleList list(count);
  for (auto& v : list) {
    v = doubleAt(offset_);
    offset_ += 8;
  }
  return list;
}

BoolList BinaryReaderImpl::readBoolList() {
  const std::size_t count = readUint32();
  require(count);
  BoolList list(count);
  for (std::size_t i = 0; i < count; ++i) list[i] = data_[offset_ + i] != 0;
  offset_ += count;
  return list;
}

// For lists whose elements have no fixed width, the count is not trusted for
// allocation beyond what the remaining bytes could possibly hold.

StringList BinaryReaderImpl::readStringList() {
  const std::size_t count = readUint32();
  StringList list;
  // Each string takes at least its four-byte length, so 40 remaining bytes reserve room for 10
  // strings at most, even if the count claims a million.
  list.reserve(std::min(count, availableBytes() / 4));
  for (std::size_t i = 0; i < count; ++i) list.push_back(readString());
  return list;
}

ValueList BinaryReaderImpl::readList() {
  const std::size_t count = readUint32();
  ValueList list;
  list.reserve(std::min(count, availableBytes()));
  for (std::size_t i = 0; i < count; ++i) list.push_back(read());
  return list;
}

ValueMap BinaryReaderImpl::readMap() {
  const std::size_t count = readUint32();
  ValueMap map;
  map.reserve(std::min(count, availableBytes() / 2));
  // A later equal key replaces the value but keeps the first key's position.
  std::unordered_multimap<std::size_t, std::size_t> positionsByHash;
  for (std::size_t i = 0; i < count; ++i) {
    Value key = read();
    Value value = read();
    const std::size_t hash = hashValue(key);
    const auto [first, last] = positionsByHash.equal_range(hash);
    // Equal hashes do not prove equal keys, so the candidates are compared. Entries a:1, b:2, a:3
    // end as a:3, b:2.
    const auto same = std::find_if(first, last, [&](const auto& entry) { return map[entry.second].first == key; });
    if (same != last) {
      map[same->second].second = std::move(value);
    } else {
      positionsByHash.emplace(hash, map.size());
      map.emplace_back(std::move(key), std::move(value));
    }
  }
  return map;
}

std::shared_ptr<BrimloListImpl> BinaryReaderImpl::readBrimloList() {
  const std::size_t count = readUint32();
  const std::size_t nameLength = readByte();
  require(nameLength);
  std::string boxName(reinterpret_cast<const char*>(data_ + offset_), nameLength);  // one byte per character
  offset_ += nameLength;
  std::vector<BoxKey> keys;
  keys.reserve(std::min(count, availableBytes() / 2));
  for (std::size_t i = 0; i < count; ++i) keys.push_back(readKey());
  return BrimloListImpl::fromKeys(registry_, std::move(boxName), std::move(keys));
}

BoxKey BinaryReaderImpl::readKey() {
  switch (takeByte()) {
    case kIntKeyKind:
      return BoxKey(takeUint32());
    case kStringKeyKind: {
      const std::uint8_t length = takeByte();
      return BoxKey(readString(length));
    }
    default:
      throw BrimloError("Unsupported key type. Frame might be corrupted.");
  }
}

Value BinaryReaderImpl::read() {
  NestingGuard nesting(depth_);
  const std::uint8_t id = takeByte();
  switch (static_cast<TypeId>(id)) {
    case TypeId::Null:
      return Value();
    case TypeId::Int:
      return Value(readInt());
    case TypeId::Double:
      return Value(readDouble());
    case TypeId::Bool:
      return Value(readBool());
    case TypeId::String:
      return Value(readString());
    case TypeId::ByteList:
      return Value(readByteList());
    case TypeId::IntList:
      return Value(readIntList());
    case TypeId::DoubleList:
      return Value(readDoubleList());
    case TypeId::BoolList:
      return Value(readBoolList());
    case TypeId::StringList:
      return Value(readStringList());
    case TypeId::List:
      return Value(readList());
    case TypeId::Map:
      return Value(readMap());
    case TypeId::BrimloList:
      return Value(readBrimloList());
    default:
      break;
  }
  const ResolvedAdapter* resolved = registry_.findAdapterForTypeId(id);
  if (resolved == nullptr) {
    throw BrimloError("Cannot read, unknown typeId: " + std::to_string(id) +
                      ". Did you forget to register an adapter?");
  }
  // The adapter starts just past the type id. It gets this same reader, so nested values it
  // decodes with read count toward the same depth_.
  return resolved->adapter->read(*this);
}

// Lends the unread bytes up to the limit without moving offset_, so a caller that consumes some
// has to advance it, for example with skip. The span is empty when extraLevels more levels would
// pass the nesting limit, and also when nothing is left.
std::span<const std::uint8_t> BinaryReaderImpl::directBytes(int extraLevels) const {
  if (depth_ + extraLevels > kMaxNestingDepth) return {};
  return {data_ + offset_, limit_ - offset_};
}

const TypeAdapter* BinaryReaderImpl::adapterForTypeId(int typeId) const {
  const ResolvedAdapter* resolved = registry_.findAdapterForTypeId(typeId);
  return resolved ? resolved->adapter.get() : nullptr;
}

void BinaryReaderImpl::_limitAvailableBytes(std::size_t bytes) {
  require(bytes);
  limit_ = offset_ + bytes;
}

// `position` is only recorded as the frame's offset; reading starts at offset_. A null result
// leaves offset_ at the frame's start. If decoding throws, the limit is restored but offset_ stays
// where decoding stopped.
FramePtr BinaryReaderImpl::readFrame(std::int64_t position) {
  const std::size_t start = offset_;
  if (availableBytes() < kFrameLengthSize) return nullptr;
  const std::size_t length = uint32At(data_ + start);
  if (length < kMinFrameLength || availableBytes() < length) return nullptr;  // too short, or cut off
  const std::uint32_t storedCrc = uint32At(data_ + start + length - kFrameChecksumSize);
  // The checksum covers the length field, the key and the value, everything in the frame before
  // the checksum itself.
  if (Crc32::compute(data_, start, length - kFrameChecksumSize) != storedCrc) return nullptr;

  offset_ = start + kFrameLengthSize;
  FramePtr frame;
  {
    LimitReset reset(*this);
    // A 20-byte frame at offset 100 has its key and value in 104 to 115 and its checksum at 116,
    // so the limit becomes 116.
    limit_ = offset_ + (length - kMinFrameLength);  // inside the frame, whose whole length is available
    BoxKey key = readKey();
    // Nothing after the key marks a deletion. A stored null is not mistaken for one, since it
    // still has its type id byte.
    frame = availableBytes() == 0 ? Frame::deletion(std::move(key)) : Frame::make(std::move(key), read());
    offset_ = limit_;  // bytes of the value region that the value did not use are skipped
  }
  // The guard has restored the full limit by now, and this step leaves offset_ at the next frame.
  offset_ += kFrameChecksumSize;
  frame->length = static_cast<std::int64_t>(length);
  frame->offset = position;
  return frame;
}

}  // namespace brimlo
