// Byte-exact tests of one frame: BinaryWriterImpl::writeFrame and
// BinaryReaderImpl::readFrame.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "adapters/builtin_adapters.h"
#include "brimlo/binary/binary_reader_impl.h"
#include "brimlo/binary/binary_writer_impl.h"
#include "brimlo/box/frame.h"
#include "brimlo/box/keystore.h"
#include "brimlo/io/frame_helper.h"
#include "brimlo/registry/type_registry.h"
#include "brimlo/util/errors.h"
#include "encoding_test_support.h"

namespace brimlo {
namespace {

using testing::hex;
using testing::toHex;

// Pins the byte form of a frame in both directions: one table of cases is encoded and compared as
// hex text, then decoded and compared field by field. Other tests separate two kinds of bad input:
// where the length or checksum does not hold, readFrame returns null and leaves the reader in
// place, and where the checksum matches but the content cannot be decoded, it throws. The last
// test replays frames into a Keystore through FrameHelper. Each test gets a fresh registry_,
// filled by the constructor before a reader or writer uses it.
class FrameCodec : public ::testing::Test {
 protected:
  FrameCodec() { registerBuiltinAdapters(registry_); }

  // Uses a new writer on each call, so the text holds this one frame and nothing from earlier
  // calls. A non-null length receives the count that writeFrame returned.
  std::string encode(const Frame& frame, std::uint32_t* length = nullptr) {
    BinaryWriterImpl writer(registry_);
    const std::uint32_t l = writer.writeFrame(frame);
    if (length != nullptr) *length = l;
    return toHex(writer.toBytes());
  }

  TypeRegistryImpl registry_;
};

struct FrameCase {
  const char* name;
  FramePtr frame;
  // Compared as text with the output of toHex when encoding, so upper case and single spaces
  // matter here; when decoding, the same text is the input.
  const char* hex;
};

// The checksums here were computed independently of this code base.
std::vector<FrameCase> frameCases() {
  // A frame is a little-endian length, a key, a value and a 4-byte checksum. In the first case 0F
  // is 15 = 4 length + 5 key (type 00, then four bytes) + 2 value (type 03, then 01) + 4 checksum.
  // A text key is type 01, a count byte and its characters. A deletion has no value bytes at all,
  // while a stored null has the single byte 00.
  return {
      {"true under key 1", Frame::make(1, true), "0F 00 00 00 00 01 00 00 00 03 01 DA F5 09 6F"},
      {"null under key 1", Frame::make(1, Value()), "0E 00 00 00 00 01 00 00 00 00 75 71 23 C0"},
      {"deletion of key 1", Frame::deletion(1), "0D 00 00 00 00 01 00 00 00 9C 94 FA AF"},
      {"deletion of the empty key", Frame::deletion(""), "0A 00 00 00 01 00 84 B3 42 09"},
      {"string under a string key", Frame::make("abc", "x"),
       "13 00 00 00 01 03 61 62 63 04 01 00 00 00 78 E3 64 D2 33"},
  };
}

TEST_F(FrameCodec, FramesEncodeExactly) {
  for (const auto& c : frameCases()) {
    SCOPED_TRACE(c.name);
    std::uint32_t length = 0;
    EXPECT_EQ(encode(*c.frame, &length), c.hex);
    // The returned length counts the whole frame, its own four bytes and the checksum included.
    EXPECT_EQ(length, hex(c.hex).size());
  }
}

TEST_F(FrameCodec, FramesDecodeWithLengthAndGivenOffset) {
  for (const auto& c : frameCases()) {
    SCOPED_TRACE(c.name);
    const auto bytes = hex(c.hex);
    BinaryReaderImpl reader(bytes.data(), bytes.size(), registry_);
    // The frame starts at byte 0 of the reader, so an offset of 1234 can only come from this
    // argument and not from the reader's position.
    const FramePtr frame = reader.readFrame(1234);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->key, c.frame->key);
    EXPECT_EQ(frame->deleted, c.frame->deleted);
    EXPECT_EQ(frame->value, c.frame->value);
    EXPECT_EQ(frame->length, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(frame->offset, 1234);
    EXPECT_EQ(reader.usedBytes(), bytes.size());
    EXPECT_EQ(reader.availableBytes(), 0u);
  }
}

TEST_F(FrameCodec, FramesFollowEachOtherInOneWriter) {
  BinaryWriterImpl writer(registry_);
  const std::uint32_t first = writer.writeFrame(*Frame::make(1, true));
  const std::uint32_t second = writer.writeFrame(*Frame::deletion(1));
  const std::uint32_t third = writer.writeFrame(*Frame::make("k", ValueList{1.5, "s", nullptr}));
  EXPECT_EQ(first, 15u);
  EXPECT_EQ(second, 13u);
  // 28 is 15 + 13, the first two frames. They match the bytes of the single-frame cases, so
  // nothing of one frame leaks into the length or checksum of the next. The third is checked by
  // reading it back.
  EXPECT_EQ(toHex(writer.toBytes().first(28)),
            "0F 00 00 00 00 01 00 00 00 03 01 DA F5 09 6F 0D 00 00 00 00 01 00 00 00 9C 94 FA AF");

  const auto bytes = writer.toBytes();
  BinaryReaderImpl reader(bytes.data(), bytes.size(), registry_);
  // usedBytes is taken before each read, so it is the start of the frame about to be read: 0, then
  // 15, then 28.
  std::vector<FramePtr> frames;
  while (reader.availableBytes() > 0) frames.push_back(reader.readFrame(static_cast<std::int64_t>(reader.usedBytes())));
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[1]->offset, 15);
  EXPECT_TRUE(frames[1]->deleted);
  EXPECT_EQ(frames[2]->offset, 28);
  EXPECT_EQ(frames[2]->length, static_cast<std::int64_t>(third));
  EXPECT_EQ(frames[2]->value, Value(ValueList{1.5, "s", nullptr}));
}

TEST_F(FrameCodec, BytesAfterTheValueInsideTheFrameAreSkipped) {
  // Key 2, the integer 5, then AB CD before the checksum; a frame follows.
  const auto bytes =
      hex("18 00 00 00 00 02 00 00 00 01 00 00 00 00 00 00 14 40 AB CD 6C 1E 07 1C"
          "0F 00 00 00 00 01 00 00 00 03 01 DA F5 09 6F");
  // The first length, 18 hex, is 24 = 4 length + 5 key + 9 value (type 01 and the double 5.0) + 2
  // extra + 4 checksum. The reader must move on by that length and not by what the value used, or
  // the next frame would be looked for at AB.
  BinaryReaderImpl reader(bytes.data(), bytes.size(), registry_);
  const FramePtr frame = reader.readFrame(0);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->key, BoxKey(2));
  EXPECT_EQ(frame->value, Value(5));
  EXPECT_EQ(frame->length, 24);
  EXPECT_EQ(reader.usedBytes(), 24u);
  const FramePtr next = reader.readFrame(24);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->value, Value(true));
}

TEST_F(FrameCodec, DamagedFramesAreNotIntactAndConsumeNothing) {
  const char* damaged[] = {
      "0F 00 00",                                      // fewer than 4 bytes
      "07 00 00 00 00 01 00 00 00 03 01 DA F5 09 6F",  // length 7
      "00 00 00 00",                                   // length 0
      "10 00 00 00 00 01 00 00 00 03 01 DA F5 09 6F",  // length one past the end
      "FF FF FF FF 00 01 00 00 00 03 01 DA F5 09 6F",  // length far past the end
      "0F 00 00 00 00 01 00 00 00 03 01 DA F5 09",     // checksum cut off
      "0F 00 00 00 00 01 00 00 00 03 01 DA F5 09 6E",  // wrong checksum
  };
  for (const char* h : damaged) {
    SCOPED_TRACE(h);
    const auto bytes = hex(h);
    BinaryReaderImpl reader(bytes.data(), bytes.size(), registry_);
    EXPECT_EQ(reader.readFrame(0), nullptr);
    // Even where the length field could be read, the position goes back to the frame's start, so
    // it still marks where the intact data ended.
    EXPECT_EQ(reader.usedBytes(), 0u);
    EXPECT_EQ(reader.availableBytes(), bytes.size());
  }
}

// The reader sees only the bytes it was given, even when the memory right
// after them holds the rest of a valid frame.
TEST_F(FrameCodec, AFrameEndingPastTheGivenBytesIsNotIntact) {
  const auto memory = hex("0F 00 00 00 00 01 00 00 00 03 01 DA F5 09 6F");
  // Runs from 0 to 14 given bytes, which covers an empty input, a cut inside the length field and
  // a cut inside the checksum.
  for (std::size_t given = 0; given < memory.size(); ++given) {
    SCOPED_TRACE(given);
    BinaryReaderImpl reader(memory.data(), given, registry_);
    EXPECT_EQ(reader.readFrame(0), nullptr);
    EXPECT_EQ(reader.usedBytes(), 0u);
  }
  // The same memory with all 15 bytes given is accepted, so the refusals above came from the bound
  // alone.
  BinaryReaderImpl whole(memory.data(), memory.size(), registry_);
  EXPECT_NE(whole.readFrame(0), nullptr);
}

TEST_F(FrameCodec, EverySingleBitFlipMakesTheFrameNotIntact) {
  const auto intact = hex("0F 00 00 00 00 01 00 00 00 03 01 DA F5 09 6F");
  // 120 flips, 8 for each of 15 bytes. Those in the length field take different paths: bit 4 turns
  // 15 into 31, past the end, while bit 0 turns it into 14, which fits and has to fail on the
  // checksum.
  for (std::size_t bit = 0; bit < intact.size() * 8; ++bit) {
    auto bytes = intact;
    bytes[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    BinaryReaderImpl reader(bytes.data(), bytes.size(), registry_);
    EXPECT_EQ(reader.readFrame(0), nullptr) << "bit " << bit;
  }
}

// An intact frame (its checksum matches) that cannot be decoded is an error,
// not a place to stop reading.
TEST_F(FrameCodec, IntactButUndecodableFramesThrow) {
  struct Case {
    const char* hex;
    const char* message;
  };
  const Case brimloErrors[] = {
      {"0D 00 00 00 02 03 61 62 63 A7 97 56 B5", "Unsupported key type. Frame might be corrupted."},
      {"0E 00 00 00 00 01 00 00 00 0D C8 0D 92 BE",
       "Cannot read, unknown typeId: 13. Did you forget to register an adapter?"},
  };
  for (const auto& c : brimloErrors) {
    SCOPED_TRACE(c.hex);
    const auto bytes = hex(c.hex);
    BinaryReaderImpl reader(bytes.data(), bytes.size(), registry_);
    try {
      reader.readFrame(0);
      // Reached only if readFrame returned, with a frame or with null; either would mean the
      // failure went unreported.
      ADD_FAILURE() << "no error";
    } catch (const BrimloError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }

  // A string value whose count runs past the frame's end, though not past the
  // data: the frame's own bounds apply, and the limit is restored afterwards.
  const auto bytes = hex("14 00 00 00 00 01 00 00 00 04 05 00 00 00 61 62 BE 09 FB 64 00 00 00");
  // The text starts at byte 14 and its count of 5 would end it at 19, but the checksum begins at
  // 16. The data has 23 bytes, so only a limit set for this frame's content can stop the read.
  BinaryReaderImpl reader(bytes.data(), bytes.size(), registry_);
  EXPECT_THROW(reader.readFrame(0), RangeError);
  reader._resetLimit();
  // The sum holds wherever the failed read left the position, so this checks the limit and not the
  // position.
  EXPECT_EQ(reader.usedBytes() + reader.availableBytes(), bytes.size());
}

TEST_F(FrameCodec, RefusedKeyFailsTheWholeFrame) {
  BinaryWriterImpl writer(registry_);
  // Both keys are one step too large for their field: 1 << 32 needs a 33rd bit where four bytes
  // are stored, and 256 characters do not fit a count byte, which ends at 255. The shift has to be
  // done in 64 bits.
  EXPECT_THROW(writer.writeFrame(*Frame::make(BoxKey(std::int64_t{1} << 32), true)), BrimloError);
  EXPECT_THROW(writer.writeFrame(*Frame::deletion(BoxKey(std::string(256, 'x')))), BrimloError);
}

// Replay applies the frames of a file in order and the last frame of a key
// decides. A stored null and a deletion differ only by the value byte 00, yet
// the first keeps the key and the second removes it.
TEST_F(FrameCodec, ReplayKeepsWhatTheLastFrameOfAKeySays) {
  const char* trueUnder1 = "0F 00 00 00 00 01 00 00 00 03 01 DA F5 09 6F";
  const char* nullUnder1 = "0E 00 00 00 00 01 00 00 00 00 75 71 23 C0";
  const char* delete1 = "0D 00 00 00 00 01 00 00 00 9C 94 FA AF";
  struct Case {
    std::vector<const char*> frames;
    std::optional<Value> value;  // none: key 1 is absent
    std::int64_t deletedEntries;
  };
  // deletedEntries counts stored entries that a later frame replaced or removed, not deletion
  // frames. Deleting an absent key leaves it at 0; true, delete, null gives 1, since the deletion
  // removes the entry and the null then replaces nothing.
  const Case cases[] = {
      {{nullUnder1}, Value(), 0},
      {{delete1}, std::nullopt, 0},
      {{nullUnder1, delete1}, std::nullopt, 1},
      {{trueUnder1, delete1, nullUnder1}, Value(), 1},
      {{nullUnder1, delete1, trueUnder1}, Value(true), 1},
      {{trueUnder1, nullUnder1}, Value(), 1},
  };
  for (const Case& c : cases) {
    std::string file;
    for (const char* frame : c.frames) file += std::string(frame) + " ";
    SCOPED_TRACE(file);
    const auto bytes = hex(file);
    Keystore keystore;
    // Each input is made of intact frames up to its last byte, and the result for that is -1.
    EXPECT_EQ(FrameHelper::framesFromBytes(bytes, keystore, registry_), -1);
    EXPECT_EQ(keystore.deletedEntries(), c.deletedEntries);
    const FramePtr frame = keystore.get(BoxKey(1));
    // Stops the test on a mismatch, so a frame found below implies that c.value holds something to
    // dereference.
    ASSERT_EQ(frame != nullptr, c.value.has_value());
    if (frame) {
      EXPECT_FALSE(frame->deleted);
      EXPECT_EQ(frame->value, *c.value);
      // The surviving frame is the last one in the file, so it starts its own length before the
      // end: null, delete, true is 14 + 13 + 15 = 42 bytes, and the offset is 42 - 15 = 27.
      EXPECT_EQ(frame->offset, static_cast<std::int64_t>(bytes.size() - frame->length));
    }
  }
}

}  // namespace
}  // namespace brimlo
