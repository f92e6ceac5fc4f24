// Sales replayed on two threads: the second thread's lines take their names
// from the same pool as the calling thread's, and the records come out as a
// replay on one thread makes them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "box/keystore.h"
#include "codec_test_support.h"
#include "crypto/crc32.h"
#include "io/frame_helper.h"
#include "models/sale.h"
#include "util/errors.h"

namespace models_test {
namespace {

using brimlo::BoxKey;
using brimlo::Frame;
using brimlo::FrameHelper;
using brimlo::FramePtr;
using brimlo::Keystore;

// Builds a ledger of encoded frames, replays it into two fresh keystores, one serially and one
// with a parallel setting of 1, and compares the results entry by entry. A replay catches what the
// codec throws and keeps it as text beside the keystore, so the sales stored before a failure can
// still be compared. The test does this for an intact ledger and for one with a single broken name
// whose checksum is recomputed, so that decoding fails and not the checksum test.
class ParallelSaleReplay : public CodecFixture {
 protected:
  /// Sales over a few names (one of them not ASCII), some keys written twice
  /// and some deleted.
  Bytes ledger() {
    brimlo::BinaryWriterImpl writer(root_);
    const std::string names[] = {"Pan de barra", "Café con leche", "Agua 1,5 l", "Galletas de chocolate 200 g"};
    for (int i = 0; i < 400; ++i) {
      // Keys repeat from i = 330, so frames 330 to 399 write keys 0 to 69 again: frame 366 puts a
      // sale back under key 36, which frame 36 deleted.
      const BoxKey key(static_cast<std::int64_t>(i % 330));
      if (i % 37 == 36) {
        writer.writeFrame(*Frame::deletion(key));
        continue;
      }
      std::vector<SaleItem> items;
      for (int line = 0; line <= i % 3; ++line) items.emplace_back(names[(i + line) % 4], 1.25 * line, 0.5, i % 5 + 1);
      const auto sale = std::make_shared<Sale>(std::move(items), brimlo::DateTime::fromMillisecondsSinceEpoch(i, true),
                                               "id-" + std::to_string(i), i % 2 ? "Mesa " + std::to_string(i) : "");
      writer.writeFrame(*Frame::make(key, brimlo::Value(sale)));
    }
    const auto bytes = writer.toBytes();
    return Bytes(bytes.begin(), bytes.end());
  }

  struct Replay {
    std::unique_ptr<Keystore> keystore = std::make_unique<Keystore>();
    // Stays -2 when the replay throws, because the assignment in replay() is then never reached.
    std::int64_t stop = -2;
    std::string error;
  };
  Replay replay(const Bytes& bytes, std::size_t parallelFrames) {
    Replay result;
    try {
      result.stop = FrameHelper::framesFromBytes(bytes, *result.keystore, root_, parallelFrames);
    } catch (const std::exception& e) {
      result.error = typeid(e).name() + std::string(": ") + e.what();
    }
    return result;
  }
};

TEST_F(ParallelSaleReplay, TwoThreadsMakeTheSameSalesWithTheSamePooledNames) {
  Bytes damaged = ledger();
  // A malformed name in a sale near the end, under an intact checksum: both
  // replays must stop with the codec's error after the same sales.
  const auto lengthAt = [&](std::size_t at) {
    // Reads a little-endian 32-bit length: 2C 01 00 00 gives 0x2C + (1 << 8) = 300. Each byte is
    // widened before its shift, so a high byte cannot overflow an int.
    return std::size_t{damaged[at]} | std::size_t{damaged[at + 1]} << 8 | std::size_t{damaged[at + 2]} << 16 |
           std::size_t{damaged[at + 3]} << 24;
  };
  std::size_t at = 0;
  // A frame's length counts its own four length bytes, so adding it lands on the next frame. Frame
  // 388 is a sale, as 388 % 37 is 18, and its first line takes names[388 % 4], which is names[0].
  for (int i = 0; i < 388; ++i) at += lengthAt(at);  // a sale with a line of "Pan de barra"
  const std::size_t length = lengthAt(at);
  const std::string name = "Pan de barra";
  const auto found = std::search(damaged.begin() + static_cast<std::ptrdiff_t>(at),
                                 damaged.begin() + static_cast<std::ptrdiff_t>(at + length), name.begin(), name.end());
  // Without a match the write below would land in the next frame. 0xC3 opens a two-byte UTF-8
  // sequence, but the "a" after it cannot continue one; the length stays the same.
  ASSERT_NE(found, damaged.begin() + static_cast<std::ptrdiff_t>(at + length));
  *found = 0xC3;
  const std::uint32_t crc = brimlo::Crc32::compute(damaged.data(), at, length - 4);
  for (std::size_t i = 0; i < 4; ++i) damaged[at + length - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));

  for (const Bytes& bytes : {ledger(), damaged}) {
    const Replay serial = replay(bytes, FrameHelper::kNeverParallel);
    const Replay parallel = replay(bytes, 1);
    EXPECT_EQ(parallel.stop, serial.stop);
    EXPECT_EQ(parallel.error, serial.error);
    EXPECT_EQ(parallel.keystore->deletedEntries(), serial.keystore->deletedEntries());
    EXPECT_EQ(parallel.keystore->autoIncrementCounter(), serial.keystore->autoIncrementCounter());
    ASSERT_EQ(parallel.keystore->length(), serial.keystore->length());
    // In both ledgers 321 keys end on a sale: 330 less the nine whose last frame is a deletion.
    ASSERT_GT(serial.keystore->length(), 300u);
    for (std::size_t i = 0; i < serial.keystore->length(); ++i) {
      const FramePtr one = serial.keystore->getAt(i);
      const FramePtr two = parallel.keystore->getAt(i);
      SCOPED_TRACE("entry " + one->key.toString());
      EXPECT_EQ(two->key, one->key);
      EXPECT_EQ(two->offset, one->offset);
      EXPECT_EQ(two->length, one->length);
      const auto a = one->value.recordAs<Sale>();
      const auto b = two->value.recordAs<Sale>();
      ASSERT_TRUE(a && b);
      EXPECT_EQ(b->id(), a->id());
      EXPECT_EQ(b->comment(), a->comment());
      EXPECT_EQ(b->date(), a->date());
      ASSERT_EQ(b->items().size(), a->items().size());
      for (std::size_t line = 0; line < a->items().size(); ++line) {
        // Compares addresses, not text: equal names in separate strings would fail here.
        EXPECT_EQ(&b->items()[line].productName(), &a->items()[line].productName()) << "one pooled copy";
        EXPECT_EQ(b->items()[line].price(), a->items()[line].price());
        EXPECT_EQ(b->items()[line].quantity(), a->items()[line].quantity());
      }
    }
  }
  // Two replays that both failed to notice the damage would agree above, so the error itself is
  // checked too.
  EXPECT_NE(replay(damaged, 1).error.find("DecodingError"), std::string::npos);
}

}  // namespace
}  // namespace models_test
