// Replaying a box file and recovering from a damaged tail.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "backend_test_support.h"
#include "brimlo/crypto/crc32.h"
#include "brimlo/io/frame_helper.h"
#include "brimlo/testing/fault_injecting_file_system.h"
#include "brimlo/util/errors.h"

namespace brimlo {
namespace {

using testing::BackendTest;
using testing::ByteVector;
using testing::concat;
using testing::contents;
using testing::encodeFrames;
using testing::readFile;
using testing::writeFile;

using Contents = std::vector<std::pair<std::string, std::string>>;

// Keeps three encoded frames and their concatenation ready for the tests. The frames carry the
// distinct keys 1, "two" and 3, so the number of entries after a replay equals the number of
// frames replayed, and the sizes of frameA and frameB give the offsets where the later frames
// start.
class RecoveryTest : public BackendTest {
 protected:
  std::string boxFile() const { return dir.file("sales.brimlo"); }

  // Three frames of different lengths; the second one replaces nothing.
  ByteVector frameA = encodeFrames(registry, {Frame::make(BoxKey(1), Value("first"))});
  ByteVector frameB = encodeFrames(registry, {Frame::make(BoxKey("two"), Value(2.5))});
  ByteVector frameC = encodeFrames(registry, {Frame::make(BoxKey(3), Value("third value"))});
  // Must stay declared below the three frames: members are initialised in declaration order, and
  // concat reads them here.
  ByteVector threeFrames = concat({frameA, frameB, frameC});

  struct Opened {
    std::unique_ptr<Keystore> keystore;
    std::string console;
  };
  // Capturing has to start before the reopening and end after it, because the recovery notice is
  // printed during the opening. An intact file must leave the captured text empty.
  Opened reopenCapturing() {
    ::testing::internal::CaptureStdout();
    auto keystore = reopen("sales");
    return {std::move(keystore), ::testing::internal::GetCapturedStdout()};
  }
};

TEST_F(RecoveryTest, AnEmptyFileIsAnEmptyBox) {
  Keystore keystore;
  // -1 is the result for input without damage. A stop offset is 0 or more, so damage in the very
  // first frame (stop 0) stays distinct from it.
  EXPECT_EQ(FrameHelper::framesFromBytes({}, keystore, registry), -1);
  writeFile(boxFile(), {});
  auto opened = reopenCapturing();
  EXPECT_EQ(opened.console, "");
  EXPECT_EQ(opened.keystore->length(), 0u);
}

TEST_F(RecoveryTest, ACutOffLastFrameIsCutAndTheNextWriteLandsThere) {
  ByteVector file = threeFrames;
  // Takes three of the four checksum bytes from frameC, so its length field now reaches past the
  // end of the file.
  file.resize(file.size() - 3);
  writeFile(boxFile(), file);

  ::testing::internal::CaptureStdout();
  auto opened = open("sales");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Recovering corrupted box.\n");
  EXPECT_EQ(contents(*opened.keystore), (Contents{{"1", "first"}, {"two", "2.5"}}));
  const auto intact = static_cast<std::int64_t>(frameA.size() + frameB.size());
  EXPECT_EQ(readFile(boxFile()), concat({frameA, frameB}));
  // The write offset has to follow the cut. Had it kept the old file length, the next frame would
  // land behind a gap and a later replay would stop there.
  EXPECT_EQ(opened.backend->writeOffset(), intact);

  const std::vector<FramePtr> next = {Frame::make(BoxKey(4), Value("after"))};
  write(*opened.backend, next);
  EXPECT_EQ(next[0]->offset, intact);
  close(opened);

  auto again = reopenCapturing();
  EXPECT_EQ(again.console, "");
  EXPECT_EQ(contents(*again.keystore), (Contents{{"1", "first"}, {"4", "after"}, {"two", "2.5"}}));
}

// Where the replay of a damaged file must stop, and with what in the box.
struct Damage {
  // Also ends up in the name of the generated test, so it must be unique and made of letters,
  // digits or underscores.
  const char* name;
  // A function rather than finished bytes, because the frames are members of the fixture and do
  // not exist yet when the parameter list is built.
  std::function<ByteVector(const ByteVector& a, const ByteVector& b, const ByteVector& c)> file;
  std::size_t stopFrames;  // intact frames before the stop
  std::size_t extra;       // bytes past those frames where it stops
};

class DamagedFileTest : public RecoveryTest, public ::testing::WithParamInterface<Damage> {};

// Works on its own copy, so the caller's bytes stay intact. The position must lie inside the
// vector and the bit between 0 and 7; bit 3, for example, toggles 0x08.
ByteVector flipBit(ByteVector bytes, std::size_t at, int bit = 0) {
  bytes[at] ^= static_cast<std::uint8_t>(1u << bit);
  return bytes;
}

TEST_P(DamagedFileTest, StopsAtTheFirstFrameThatIsNotIntact) {
  const ByteVector file = GetParam().file(frameA, frameB, frameC);
  const ByteVector* frames[] = {&frameA, &frameB, &frameC};
  // The expected stop as a byte offset: with stopFrames 2 and extra 0 it is frameA.size() +
  // frameB.size(), the place where frameC begins.
  std::size_t stop = GetParam().extra;
  for (std::size_t i = 0; i < GetParam().stopFrames; ++i) stop += frames[i]->size();
  const Contents all = {{"1", "first"}, {"3", "third value"}, {"two", "2.5"}};

  Keystore direct;
  // The replay from memory yields the stop offset and a reference box; opening the same bytes from
  // disk must then agree with both.
  EXPECT_EQ(FrameHelper::framesFromBytes(file, direct, registry), static_cast<std::int64_t>(stop));

  writeFile(boxFile(), file);
  auto opened = reopenCapturing();
  EXPECT_EQ(opened.console, "Recovering corrupted box.\n");
  EXPECT_EQ(contents(*opened.keystore), contents(direct));
  EXPECT_EQ(opened.keystore->length(), GetParam().stopFrames);
  EXPECT_EQ(readFile(boxFile()), ByteVector(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(stop)));
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFileTest,
    ::testing::Values(Damage{"LengthOfFirstFrame",
                             [](auto& a, auto& b, auto& c) {
                               // Changes the first length by 8, so the frame seems to end, and its
                               // checksum to lie, in the wrong place.
                               return flipBit(concat({a, b, c}), 0, 3);
                             },
                             0, 0},
                      Damage{"HighLengthByte",
                             [](auto& a, auto& b, auto& c) {
                               // Toggles the top bit of the little-endian length, a difference of
                               // 2^31. Such a length must count as too long, not as a negative
                               // number.
                               return flipBit(concat({a, b, c}), 3, 7);
                             },
                             0, 0},
                      Damage{"KeyOfSecondFrame",
                             [](auto& a, auto& b, auto& c) {
                               return flipBit(concat({a, b, c}), a.size() + 5, 1);
                             },
                             1, 0},
                      Damage{"ValueOfSecondFrame",
                             [](auto& a, auto& b, auto& c) {
                               return flipBit(concat({a, b, c}), a.size() + 12, 6);
                             },
                             1, 0},
                      Damage{"ChecksumOfSecondFrame",
                             [](auto& a, auto& b, auto& c) {
                               // Only the stored checksum changes here; the length, key and value
                               // before it are still right, yet the frame must be refused.
                               return flipBit(concat({a, b, c}), a.size() + b.size() - 1, 0);
                             },
                             1, 0},
                      Damage{"ValueOfLastFrame",
                             [](auto& a, auto& b, auto& c) {
                               return flipBit(concat({a, b, c}), a.size() + b.size() + 12, 2);
                             },
                             2, 0},
                      Damage{"TwoStrayBytes",
                             [](auto& a, auto& b, auto& c) {
                               // Two bytes cannot hold a four-byte length, so the replay stops
                               // behind three whole frames.
                               return concat({a, b, c, {0x01, 0x02}});
                             },
                             3, 0},
                      Damage{"LengthSeven",
                             [](auto& a, auto& b, auto&) {
                               // A length counts its own four bytes and the four of the checksum,
                               // so 7 is below the minimum of 8 and must be refused although nine
                               // bytes are present.
                               return concat({a, b, {0x07, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}});
                             },
                             2, 0},
                      Damage{"LengthPastTheEnd",
                             [](auto& a, auto&, auto& c) {
                               ByteVector cut = c;
                               // With both low bytes at 0xFF the frame claims at least 65535
                               // bytes, far more than the file has left.
                               cut[0] = 0xFF;
                               cut[1] = 0xFF;
                               return concat({a, cut});
                             },
                             1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecoveryTest, ReadingInWindowsGivesTheSameResultAsOneRead) {
  // Frames longer than the window, frames ending on its edge, and damage.
  std::vector<FramePtr> frames;
  // Values run from 0 to 117 bytes, and only 13 keys are used, so 27 of the 40 frames write a key
  // that is already there.
  for (int i = 0; i < 40; ++i)
    frames.push_back(Frame::make(BoxKey(i % 13),
                                 Value(std::string(static_cast<std::size_t>(i * 3), static_cast<char>('a' + i % 26)))));
  frames.push_back(Frame::deletion(BoxKey(5)));
  const ByteVector intact = encodeFrames(registry, frames);
  // In order: no damage, a flipped bit in the middle, a last frame short of two bytes, and half a
  // length field behind the last frame.
  const std::vector<ByteVector> files = {intact, flipBit(intact, intact.size() / 2),
                                         ByteVector(intact.begin(), intact.end() - 2), concat({intact, {0x30, 0x00}})};
  for (const ByteVector& file : files) {
    writeFile(boxFile(), file);
    Keystore whole;
    const std::int64_t expected = FrameHelper::framesFromBytes(file, whole, registry);
    // A window of 1 cannot even hold a length field, and 1000 is still smaller than the file,
    // whose values alone take 2340 bytes.
    for (std::size_t window : {1u, 7u, 16u, 64u, 1000u}) {
      Keystore windowed;
      FrameIoHelper helper(FileSystem::native(), window);
      EXPECT_EQ(helper.framesFromFile(boxFile(), windowed, registry), expected) << "window " << window;
      EXPECT_EQ(contents(windowed), contents(whole)) << "window " << window;
      EXPECT_EQ(windowed.deletedEntries(), whole.deletedEntries());
      // An assertion, because the loop below would index past the end of a shorter box.
      ASSERT_EQ(windowed.length(), whole.length());
      for (std::size_t i = 0; i < whole.length(); ++i) {
        EXPECT_EQ(windowed.getAt(i)->offset, whole.getAt(i)->offset);
        EXPECT_EQ(windowed.getAt(i)->length, whole.getAt(i)->length);
      }
    }
  }
}

// Expectations written down from the frames themselves, not from another
// replay: whatever window the file is read in, every frame comes back at its
// offset, the last one included when it crosses a window and ends the file.
TEST_F(RecoveryTest, EveryWindowKeepsALastFrameThatEndsTheFile) {
  const std::size_t sizes[] = {20, 75, 3, 140, 41};
  ByteVector file;
  Contents expected;
  std::vector<std::pair<std::int64_t, std::int64_t>> placement;  // offset, length per key
  for (std::size_t key = 0; key < std::size(sizes); ++key) {
    const Value value(std::string(sizes[key], static_cast<char>('a' + key)));
    const ByteVector frame = encodeFrames(registry, {Frame::make(BoxKey(static_cast<std::int64_t>(key)), value)});
    // Has to come before the insert: at this point the file's size is the offset at which the new
    // frame will start.
    placement.emplace_back(static_cast<std::int64_t>(file.size()), static_cast<std::int64_t>(frame.size()));
    file.insert(file.end(), frame.begin(), frame.end());
    expected.emplace_back(std::to_string(key), value.toString());
  }
  writeFile(boxFile(), file);

  // Going up one byte at a time moves the window edges across the frames, through lengths, keys,
  // values and checksums. The last two sizes take the file in one read.
  for (std::size_t window = 1; window <= file.size() + 1; ++window) {
    SCOPED_TRACE("window " + std::to_string(window));
    Keystore keystore;
    FrameIoHelper helper(FileSystem::native(), window);
    EXPECT_EQ(helper.framesFromFile(boxFile(), keystore, registry), -1);
    EXPECT_EQ(contents(keystore), expected);
    ASSERT_EQ(keystore.length(), placement.size());
    for (std::size_t i = 0; i < placement.size(); ++i) {
      EXPECT_EQ(keystore.getAt(i)->offset, placement[i].first);
      EXPECT_EQ(keystore.getAt(i)->length, placement[i].second);
    }
  }
}

TEST_F(RecoveryTest, AFrameThatPassesItsChecksumButCannotBeDecodedFailsTheOpening) {
  // Key kind 2 does not exist; the checksum is right, so this is not a tail
  // to cut but damage the checksum did not catch.
  ByteVector bad = {0x0E, 0, 0, 0, 0x02, 0, 0, 0, 0, 0x00};
  // The length 0x0E is 14: the ten bytes present here plus four of checksum. The sum covers the
  // length field too.
  const std::uint32_t crc = Crc32::compute(bad.data(), 0, bad.size());
  // Appends the checksum with its low byte first: 0x12345678 would become 78 56 34 12.
  for (int i = 0; i < 4; ++i) bad.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  const ByteVector file = concat({frameA, bad, frameC});
  writeFile(boxFile(), file);

  auto backend = openOnly("sales");
  Keystore keystore;
  EXPECT_THROW(loop.await(backend->initialize(registry, keystore, false)), BrimloError);
  // Even after a failed opening the backend is closed explicitly, before the file is compared.
  loop.await(backend->close());
  EXPECT_EQ(readFile(boxFile()), file) << "nothing is cut off";
}

TEST_F(RecoveryTest, AFailedTruncationFailsTheOpening) {
  // One stray byte behind an intact frame is enough to make the opening cut the file.
  writeFile(boxFile(), concat({frameA, {0x01}}));
  FaultInjectingFileSystem faults(FileSystem::native());
  auto backend = openOnly("sales", faults);
  // Armed before initialize, which is where the truncation takes place.
  faults.failNth(FaultOp::Truncate);
  Keystore keystore;
  ::testing::internal::CaptureStdout();
  EXPECT_THROW(loop.await(backend->initialize(registry, keystore, false)), FileSystemError);
  ::testing::internal::GetCapturedStdout();
  loop.await(backend->close());
  // Closing must remove the lock file although the opening never succeeded.
  EXPECT_FALSE(testing::fileExists(dir.file("sales.lock")));
}

}  // namespace
}  // namespace brimlo
