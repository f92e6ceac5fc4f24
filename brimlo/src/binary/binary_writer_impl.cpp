/*
 * Encodes keys, values and whole frames into a buffer that grows as needed, appending at offset_.
 * write puts a type id and then the payload, and calls itself for the elements of lists and maps,
 * with depth_ counting the levels. writeFrame leaves a gap for the length, appends key and value,
 * then fills the gap and adds the checksum. Input the format cannot hold throws, and whatever was
 * appended before that stays in the buffer.
 */
#include "brimlo/binary/binary_writer_impl.h"

#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "brimlo/binary/frame_layout.h"
#include "brimlo/binary/type_ids.h"
#include "brimlo/box/frame.h"
#include "brimlo/crypto/crc32.h"
#include "brimlo/object/brimlo_list.h"
#include "brimlo/util/errors.h"
#include "brimlo/util/utf8.h"

namespace brimlo {

namespace {

// Counts and lengths are stored in four unsigned bytes, so this is 4294967295.
constexpr std::size_t kMaxCount = std::numeric_limits<std::uint32_t>::max();

/// Counts the nesting of `write` calls for the lifetime of one call.
class NestingGuard {
 public:
  explicit NestingGuard(int& depth) : depth_(depth) {
    if (++depth_ > kMaxNestingDepth) {
      --depth_;
      throw BrimloError("Cannot write values nested deeper than " + std::to_string(kMaxNestingDepth) + " levels.");
    }
  }
  ~NestingGuard() { --depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace

BinaryWriterImpl::BinaryWriterImpl(const TypeRegistry& registry)
    : registry_(registry),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kInitialCapacity)),
      capacity_(kInitialCapacity) {}

void BinaryWriterImpl::grow(std::size_t bytes) {
  // Grow geometrically: the smallest power of two holding twice what is
  // needed, so that appending costs amortised constant time per byte.
  if (bytes > std::numeric_limits<std::size_t>::max() / 4 - offset_) throw std::bad_alloc();
  // With 100 bytes written and 60 more wanted, twice 160 is 320, which rounds up to 512. The check
  // above keeps the sum within a quarter of the size_t range, so neither the doubling nor the
  // rounding can overflow.
  const std::size_t newCapacity = std::bit_ceil(2 * (offset_ + bytes));
  auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(newCapacity);
  if (offset_ > 0) std::memcpy(grown.get(), buffer_.get(), offset_);
  // Frees the old buffer, so pointers taken into it before a write may dangle afterwards; offsets
  // stay good.
  buffer_ = std::move(grown);
  capacity_ = newCapacity;
}

void BinaryWriterImpl::putRaw(const void* bytes, std::size_t length) {
  ensureRoom(length);
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (length > 0) std::memcpy(buffer_.get() + offset_, bytes, length);
  offset_ += length;
}

void BinaryWriterImpl::writeCount(std::size_t count) {
  // Must come before the cast, which would turn 4294967296 into 0.
  if (count > kMaxCount) {
    throw BrimloError("Cannot write a length of " + std::to_string(count) + ", the most the format holds is " +
                      std::to_string(kMaxCount) + ".");
  }
  writeUint32(static_cast<std::uint32_t>(count));
}

// writeString and writeKey call this before they append anything, so a rejected string leaves no
// length or kind byte of its own behind.
void BinaryWriterImpl::checkString(std::string_view utf8) {
  if (utf8.size() > kMaxCount) writeCount(utf8.size());  // throws
  if (const auto bad = utf8::firstInvalidByte(utf8)) {
    throw BrimloError("Cannot write a string that is not valid UTF-8 (malformed byte at position " +
                      std::to_string(*bad) + ").");
  }
}

// Integers are stored as doubles, exact up to 2^53 in magnitude. Beyond that they may be rounded:
// 9007199254740993 is stored as 9007199254740992.
void BinaryWriterImpl::writeInt(std::int64_t value) { writeDouble(static_cast<double>(value)); }

void BinaryWriterImpl::writeBool(bool value) { writeByte(value ? 1 : 0); }

// Without the byte count the text cannot be delimited on reading, so the caller has to record its
// length elsewhere.
void BinaryWriterImpl::writeString(std::string_view utf8, bool writeByteCount) {
  checkString(utf8);
  if (writeByteCount) writeUint32(static_cast<std::uint32_t>(utf8.size()));
  putRaw(utf8.data(), utf8.size());
}

void BinaryWriterImpl::writeByteList(const Bytes& bytes) {
  writeCount(bytes.size());
  putRaw(bytes.data(), bytes.size());
}

void BinaryWriterImpl::writeIntList(const IntList& list) {
  writeCount(list.size());
  // One reservation covers the whole payload, eight bytes an element, so 1,000 integers ask for
  // 8,000 bytes at once.
  ensureRoom(list.size() * 8);
  for (std::int64_t v : list) putDouble(static_cast<double>(v));
}

void BinaryWriterImpl::writeDoubleList(const DoubleList& list) {
  writeCount(list.size());
  ensureRoom(list.size() * 8);
  for (double v : list) putDouble(v);
}

void BinaryWriterImpl::writeBoolList(const BoolList& list) {
  writeCount(list.size());
  // The loop stores into the buffer directly, without checks of its own, so it relies on this
  // room.
  ensureRoom(list.size());
  for (bool v : list) buffer_[offset_++] = v ? 1 : 0;
}

void BinaryWriterImpl::writeStringList(const StringList& list) {
  writeCount(list.size());
  for (const std::string& s : list) writeString(s);
}

void BinaryWriterImpl::writeList(const ValueList& list) {
  writeCount(list.size());
  for (const Value& v : list) write(v);
}

void BinaryWriterImpl::writeMap(const ValueMap& map) {
  writeCount(map.size());
  for (const auto& [key, value] : map) {
    write(key);
    write(value);
  }
}

void BinaryWriterImpl::writeBrimloList(const BrimloListImpl& list) {
  const std::string& name = list.boxName();
  if (name.size() > kMaxShortTextLength) {
    throw BrimloError("BrimloList box names need to be at most 255 characters long, got " +
                      std::to_string(name.size()) + ".");
  }
  // Resolving the list (finding its box and objects) only caches state
  // inside it; the list's content is unchanged.
  const std::vector<BoxKey> keys = const_cast<BrimloListImpl&>(list).keys();
  // readBrimloList expects this order: count, one-byte name length, name, keys. The size check
  // above keeps the name length within its byte.
  writeCount(keys.size());
  writeByte(static_cast<int>(name.size()));
  putRaw(name.data(), name.size());  // one byte per character
  for (const BoxKey& key : keys) writeKey(key);
}

void BinaryWriterImpl::writeKey(const BoxKey& key) {
  if (key.isInt()) {
    const std::int64_t k = key.asInt();
    // The key is stored in four unsigned bytes; without this check -1 would be written as
    // 4294967295.
    if (k < 0 || k > kMaxIntKey) {
      throw BrimloError("Integer keys need to be in the range 0 - 4294967295, got " + std::to_string(k) + ".");
    }
    ensureRoom(kIntKeySize);
    buffer_[offset_++] = kIntKeyKind;
    putUint32(static_cast<std::uint32_t>(k));
    return;
  }
  const std::string& s = key.asString();
  // The limit counts bytes, not characters, because the length is stored in one byte: 200 two-byte
  // characters make 400 and are refused.
  if (s.size() > kMaxShortTextLength) {
    throw BrimloError("String keys need to be at most 255 UTF-8 bytes long, got " + std::to_string(s.size()) +
                      " bytes.");
  }
  checkString(s);
  ensureRoom(kStringKeyHeaderSize + s.size());
  buffer_[offset_++] = kStringKeyKind;
  buffer_[offset_++] = static_cast<std::uint8_t>(s.size());
  putRaw(s.data(), s.size());
}

void BinaryWriterImpl::writeStringValue(std::string_view utf8) {
  NestingGuard nesting(depth_);
  writeByte(static_cast<int>(TypeId::String));
  writeString(utf8);
}

// The count is written before the elements, so writeElement must append exactly one complete
// value, type id included, for each index. Otherwise the reader would take the following bytes for
// elements.
void BinaryWriterImpl::writeListValue(std::size_t count, const std::function<void(std::size_t)>& writeElement) {
  NestingGuard nesting(depth_);
  writeByte(static_cast<int>(TypeId::List));
  writeCount(count);
  for (std::size_t i = 0; i < count; ++i) writeElement(i);
}

// Null has two meanings: no adapter fits the value, or extraLevels more levels would pass the
// nesting limit.
const ResolvedAdapter* BinaryWriterImpl::directAdapterFor(const Value& value, int extraLevels) const {
  if (depth_ + extraLevels > kMaxNestingDepth) return nullptr;
  return registry_.findAdapterForValue(value);
}

void BinaryWriterImpl::write(const Value& value) {
  // The two kinds that have a complete-value writer of their own take no
  // nesting level here: that writer takes it.
  if (value.kind() == ValueKind::String) return writeStringValue(value.asString());
  if (value.kind() == ValueKind::List) {
    const ValueList& list = value.asList();
    return writeListValue(list.size(), [this, &list](std::size_t i) { write(list[i]); });
  }
  NestingGuard nesting(depth_);
  const auto id = [this](TypeId t) { writeByte(static_cast<int>(t)); };
  switch (value.kind()) {
    case ValueKind::Null:
      id(TypeId::Null);
      return;
    case ValueKind::Int:
      id(TypeId::Int);
      writeInt(value.asInt());
      return;
    case ValueKind::Double:
      id(TypeId::Double);
      writeDouble(value.asDouble());
      return;
    case ValueKind::Bool:
      id(TypeId::Bool);
      writeBool(value.asBool());
      return;
    case ValueKind::String:
    case ValueKind::List:
      return;  // written above
    case ValueKind::Bytes:
      id(TypeId::ByteList);
      writeByteList(value.asBytes());
      return;
    case ValueKind::IntList:
      id(TypeId::IntList);
      writeIntList(value.asIntList());
      return;
    case ValueKind::DoubleList:
      id(TypeId::DoubleList);
      writeDoubleList(value.asDoubleList());
      return;
    case ValueKind::BoolList:
      id(TypeId::BoolList);
      writeBoolList(value.asBoolList());
      return;
    case ValueKind::StringList:
      id(TypeId::StringList);
      writeStringList(value.asStringList());
      return;
    case ValueKind::Map:
      id(TypeId::Map);
      writeMap(value.asMap());
      return;
    case ValueKind::BrimloList:
      id(TypeId::BrimloList);
      writeBrimloList(*value.asBrimloList());
      return;
    // These kinds have no type id of their own here and need a registered adapter.
    case ValueKind::DateTime:
    case ValueKind::DateTimeWithoutTZ:
    case ValueKind::BigInt:
    case ValueKind::Record:
      break;
  }
  const ResolvedAdapter* resolved = registry_.findAdapterForValue(value);
  if (resolved == nullptr) {
    throw BrimloError("Cannot write, unknown type: " + value.typeName() + ". Did you forget to register an adapter?");
  }
  // Written here because read takes the id off before it calls the adapter, which therefore
  // handles only the payload.
  writeByte(resolved->typeId);
  resolved->adapter->write(*this, value);
}

// Returns the size of the whole frame, length field and checksum included. An integer key with a
// null value takes 4 + 5 + 1 + 4 = 14 bytes, and a deletion of that key 13.
std::uint32_t BinaryWriterImpl::writeFrame(const Frame& frame) {
  const std::size_t start = offset_;
  ensureRoom(kFrameLengthSize);
  offset_ += kFrameLengthSize;  // the length, filled in below
  writeKey(frame.key);
  // A deletion ends after its key, which is how readFrame recognises it.
  if (!frame.deleted) write(frame.value);
  const std::size_t length = offset_ - start + kFrameChecksumSize;
  if (length > kMaxCount) {
    throw BrimloError("Cannot write a frame of " + std::to_string(length) + " bytes, the most the format holds is " +
                      std::to_string(kMaxCount) + ".");
  }
  const std::size_t end = offset_;
  // Steps back to fill the gap. The start is kept as an offset because the buffer may have moved
  // while the value was written.
  offset_ = start;
  putUint32(static_cast<std::uint32_t>(length));
  offset_ = end;
  // Computed only once the length is in place, since the checksum covers it too.
  writeUint32(Crc32::compute(buffer_.get(), start, end - start));
  return static_cast<std::uint32_t>(length);
}

}  // namespace brimlo
