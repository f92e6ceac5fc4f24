// Replaying on two threads gives exactly what replaying on one gives: the same
// entries in the same order, the same counters, the same cut-off offset and
// the same exception, wherever the damage lies relative to where the bytes
// are split between the threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "backend_test_support.h"
#include "crypto/crc32.h"
#include "io/frame_helper.h"
#include "util/errors.h"

namespace brimlo {
namespace {

using testing::ByteVector;
using testing::encodeFrames;
using testing::TempDir;
using testing::writeFile;

/// Everything a replay leaves behind that a box can see.
struct Outcome {
  std::int64_t stop = -1;  ///< what the replay returned; -1 also when it threw
  std::string error;       ///< the exception's type and message, or ""
  std::vector<std::tuple<std::string, std::string, std::int64_t, std::int64_t>> entries;  // key, value, offset, L
  std::int64_t deletedEntries = 0;
  std::int64_t autoIncrement = 0;

  friend bool operator==(const Outcome&, const Outcome&) = default;
};

std::string describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const BrimloError& e) {
    return std::string("BrimloError: ") + e.what();
  } catch (const RangeError& e) {
    return std::string("RangeError: ") + e.what();
  } catch (const DecodingError& e) {
    return std::string("DecodingError: ") + e.what();
  } catch (const std::exception& e) {
    return std::string("other: ") + e.what();
  }
}

Outcome replayWith(const std::function<std::int64_t(Keystore&)>& replay) {
  Keystore keystore;
  Outcome outcome;
  try {
    outcome.stop = replay(keystore);
  } catch (...) {
    outcome.error = describe(std::current_exception());
  }
  for (const FramePtr& frame : keystore.frames()) {
    outcome.entries.emplace_back(frame->key.toString(), frame->value.toString(), frame->offset, frame->length);
  }
  outcome.deletedEntries = keystore.deletedEntries();
  outcome.autoIncrement = keystore.autoIncrementCounter();
  return outcome;
}

/// Overrides, deletions of present and absent keys, int and text keys, values
/// of many sizes and kinds.
std::vector<FramePtr> ledgerFrames() {
  std::vector<FramePtr> frames;
  for (int i = 0; i < 60; ++i) {
    const BoxKey intKey(static_cast<std::int64_t>((i * 5) % 17 + (i % 13 == 0 ? 1000 : 0)));
    if (i % 9 == 8) {
      frames.push_back(Frame::deletion(i % 2 ? intKey : BoxKey("k" + std::to_string(i % 7))));
    } else if (i % 4 == 3) {
      frames.push_back(Frame::make(BoxKey("k" + std::to_string(i % 6)), Value(i * 1.5)));
    } else if (i % 5 == 0) {
      frames.push_back(Frame::make(intKey, Value(ValueList{Value(i), Value("línea " + std::to_string(i)), Value()})));
    } else {
      frames.push_back(Frame::make(
          intKey, Value(std::string(static_cast<std::size_t>(i * 11 % 120), static_cast<char>('a' + i % 26)))));
    }
  }
  return frames;
}

/// What replaying `frames` in order must leave, worked out without a replay:
/// key -> value text, replacements plus deletions of present keys, and the
/// highest int key stored.
struct Expected {
  std::map<std::string, std::string> entries;
  std::int64_t deletedEntries = 0;
  std::int64_t autoIncrement = -1;  // an empty box's next key is 0

  explicit Expected(const std::vector<FramePtr>& frames) {
    for (const FramePtr& frame : frames) {
      const std::string key = frame->key.toString();
      const bool present = entries.count(key) > 0;
      if (frame->deleted) {
        deletedEntries += present;
        entries.erase(key);
        continue;
      }
      deletedEntries += present;
      entries[key] = frame->value.toString();
      if (frame->key.isInt()) autoIncrement = std::max(autoIncrement, frame->key.asInt());
    }
  }
};

ByteVector resealed(ByteVector frame) {
  const std::uint32_t crc = Crc32::compute(frame.data(), 0, frame.size() - 4);
  for (std::size_t i = 0; i < 4; ++i) frame[frame.size() - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return frame;
}

void setLength(ByteVector& frame, std::uint32_t length) {
  for (std::size_t i = 0; i < 4; ++i) frame[i] = static_cast<std::uint8_t>(length >> (8 * i));
}

/// A frame put in place of one frame of the ledger. Its bytes come from the
/// frame "key 7 -> 'abcdefgh'": length, key kind at 4, key at 5..8, the
/// string's type id at 9, its length at 10..13, its bytes, the checksum.
struct Damage {
  const char* name;
  std::function<ByteVector(ByteVector frame)> damage;
  bool endsFile;      // nothing of the ledger follows the damaged frame
  const char* error;  // start of the exception's description, or nullptr for a cut-off at the frame
};

const Damage kDamages[] = {
    {"none", [](ByteVector frame) { return frame; }, false, nullptr},
    {"checksum",
     [](ByteVector frame) {
       frame.back() ^= 0x10;
       return frame;
     },
     false, nullptr},
    {"value bit under its checksum",
     [](ByteVector frame) {
       frame[15] ^= 0x01;
       return frame;
     },
     false, nullptr},
    {"length below 8",
     [](ByteVector frame) {
       setLength(frame, 7);
       return frame;
     },
     false, nullptr},
    {"length past the end",
     [](ByteVector frame) {
       setLength(frame, 0x7FFFFFF0);
       return frame;
     },
     false, nullptr},
    {"cut off", [](ByteVector frame) { return ByteVector(frame.begin(), frame.begin() + 11); }, true, nullptr},
    {"length field cut off", [](ByteVector frame) { return ByteVector(frame.begin(), frame.begin() + 3); }, true,
     nullptr},
    {"unknown key kind",
     [](ByteVector frame) {
       frame[4] = 2;
       return resealed(frame);
     },
     false, "BrimloError: Unsupported key type"},
    {"unknown type id",
     [](ByteVector frame) {
       frame[9] = 250;
       return resealed(frame);
     },
     false, "BrimloError: Cannot read, unknown typeId"},
    {"string longer than its frame",
     [](ByteVector frame) {
       frame[10] = 40;
       return resealed(frame);
     },
     false, "RangeError: "},
    {"malformed UTF-8",
     [](ByteVector frame) {
       frame[14] = 0xC3;
       frame[15] = 0x28;
       return resealed(frame);
     },
     false, "DecodingError: "},
};

class ParallelReplayTest : public ::testing::Test {
 protected:
  TypeRegistryImpl registry;
  TempDir dir;
  const std::vector<FramePtr> frames = ledgerFrames();
  const ByteVector replacement = encodeFrames(registry, {Frame::make(BoxKey(7), Value("abcdefgh"))});

  /// The ledger with frame `at` replaced by `damaged`, and where that frame
  /// begins.
  std::pair<ByteVector, std::size_t> ledgerWith(std::size_t at, const Damage& damage) const {
    ByteVector file;
    std::size_t damagedOffset = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      if (i == at) {
        damagedOffset = file.size();
        const ByteVector damaged = damage.damage(replacement);
        file.insert(file.end(), damaged.begin(), damaged.end());
        if (damage.endsFile) break;
        continue;
      }
      const ByteVector bytes = encodeFrames(registry, {frames[i]});
      file.insert(file.end(), bytes.begin(), bytes.end());
    }
    return {file, damagedOffset};
  }
};

TEST_F(ParallelReplayTest, TwoThreadsReplayExactlyLikeOneWhereverTheDamageLies) {
  const std::string path = dir.file("ledger.brimlo");
  for (const Damage& damage : kDamages) {
    for (std::size_t at = 0; at < frames.size(); ++at) {
      SCOPED_TRACE(std::string(damage.name) + " at frame " + std::to_string(at));
      const auto ledger = ledgerWith(at, damage);
      const ByteVector& file = ledger.first;
      const std::size_t damagedOffset = ledger.second;

      const Outcome serial = replayWith([&](Keystore& keystore) {
        return FrameHelper::framesFromBytes(file, keystore, registry, FrameHelper::kNeverParallel);
      });

      // The serial replay against expectations of its own.
      const bool intact = damage.damage(replacement) == replacement;
      std::vector<FramePtr> applied(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(at));
      if (intact) {
        applied.push_back(Frame::make(BoxKey(7), Value("abcdefgh")));
        applied.insert(applied.end(), frames.begin() + static_cast<std::ptrdiff_t>(at) + 1, frames.end());
      }
      const Expected expected(applied);
      std::map<std::string, std::string> replayed;
      for (const auto& [key, value, offset, length] : serial.entries) replayed[key] = value;
      EXPECT_EQ(replayed, expected.entries);
      EXPECT_EQ(serial.deletedEntries, expected.deletedEntries);
      EXPECT_EQ(serial.autoIncrement, expected.autoIncrement);
      if (damage.error) {
        EXPECT_EQ(serial.error.rfind(damage.error, 0), 0u) << serial.error;
      } else {
        EXPECT_EQ(serial.error, "");
        EXPECT_EQ(serial.stop, intact ? -1 : static_cast<std::int64_t>(damagedOffset));
      }

      // Every frame split off to the second thread, wherever the split lands.
      EXPECT_EQ(
          replayWith([&](Keystore& keystore) { return FrameHelper::framesFromBytes(file, keystore, registry, 1); }),
          serial);
      // Read in windows, each of them split again.
      writeFile(path, file);
      for (const std::size_t window : {std::size_t{97}, std::size_t{600}, FrameIoHelper::kReadWindow}) {
        SCOPED_TRACE("window " + std::to_string(window));
        FrameIoHelper helper(FileSystem::native(), window, 2);
        EXPECT_EQ(replayWith([&](Keystore& keystore) { return helper.framesFromFile(path, keystore, registry); }),
                  serial);
      }
    }
  }
}

}  // namespace
}  // namespace brimlo
