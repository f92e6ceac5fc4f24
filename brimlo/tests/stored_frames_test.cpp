// The order in which compaction copies a box's frames.

#include "backend/vm/stored_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace brimlo {
namespace {

/// Frames under keys 0..n-1 at the given offsets (-1: not written yet), each
/// with a length of its own.
std::vector<FramePtr> framesAt(const std::vector<std::int64_t>& offsets) {
  std::vector<FramePtr> frames;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    // Each frame's key is its index, so the input runs in key order whatever the offsets are, and
    // any reordering must come from the function under test.
    auto frame = Frame::make(BoxKey(static_cast<std::int64_t>(i)), Value("v"));
    frame->offset = offsets[i];
    // Lengths cycle through 8 to 20, so neighbouring frames differ and a length taken from the
    // wrong neighbour fails the comparison.
    frame->length = static_cast<std::int64_t>(8 + i % 13);
    frames.push_back(frame);
  }
  return frames;
}

struct OrderCase {
  const char* name;
  std::vector<std::int64_t> offsets;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, a
// case would be shown as raw bytes.
void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name << " (" << c.offsets.size() << " frames)"; }

std::vector<std::int64_t> ascending(std::size_t n, std::int64_t step) {
  std::vector<std::int64_t> offsets(n);
  for (std::size_t i = 0; i < n; ++i) offsets[i] = static_cast<std::int64_t>(i) * step;
  return offsets;
}

/// A replayed box after puts at random keys: the frames in key order, a
/// fifth of them moved to the end of the file in the order written.
std::vector<std::int64_t> overwrittenAtRandom(std::size_t n) {
  std::vector<std::int64_t> offsets = ascending(n, 300);
  std::mt19937 rng(3);
  // The first offset past the original frames: for n = 5000 they end at 1499700, and the moved
  // ones start at 1500000, so no two offsets collide.
  std::int64_t end = static_cast<std::int64_t>(n) * 300;
  for (std::size_t i = 0; i < n / 5; ++i) {
    // The same index can be drawn twice. The later offset then wins and the earlier one stays a
    // gap in the file.
    offsets[rng() % n] = end;
    end += 300;
  }
  return offsets;
}

std::vector<std::int64_t> shuffled(std::size_t n) {
  std::vector<std::int64_t> offsets = ascending(n, 40);
  std::shuffle(offsets.begin(), offsets.end(), std::mt19937(5));
  return offsets;
}

std::vector<OrderCase> orderCases() {
  std::vector<std::int64_t> descending = ascending(700, 20);
  std::reverse(descending.begin(), descending.end());
  std::vector<std::int64_t> withUnwritten = overwrittenAtRandom(900);
  for (std::size_t i = 0; i < withUnwritten.size(); i += 50) withUnwritten[i] = -1;
  // In LargeOffsets, cutting an offset to 32 bits would turn 2^40 + 8 into 8 and 2^33 + 5 into 5,
  // and would make 2^40 equal to 0, so the order would change.
  return {
      {"Empty", {}},
      {"NoneWritten", {-1, -1, -1}},
      {"AlreadyInFileOrder", ascending(1000, 250)},
      {"OverwrittenAtRandom", overwrittenAtRandom(5000)},
      {"WithUnwrittenFrames", withUnwritten},
      {"Descending", descending},
      {"Shuffled", shuffled(3000)},
      {"LargeOffsets", {(std::int64_t{1} << 40) + 8, 16, std::int64_t{1} << 40, 0, (std::int64_t{1} << 33) + 5}},
  };
}

class StoredFramesOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(StoredFramesOrder, GivesTheWrittenFramesByAscendingOffset) {
  const std::vector<FramePtr> frames = framesAt(GetParam().offsets);
  std::vector<Frame*> expected;
  for (const FramePtr& frame : frames)
    if (frame->offset != -1) expected.push_back(frame.get());
  // The written offsets in every case are distinct, so an unstable sort still has only one
  // possible result.
  std::sort(expected.begin(), expected.end(), [](Frame* a, Frame* b) { return a->offset < b->offset; });

  const std::vector<StoredFrame> stored = storedFramesInFileOrder(frames);

  // Must stop the test on a mismatch, because the loop indexes expected by the size of stored.
  ASSERT_EQ(stored.size(), expected.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    ASSERT_EQ(stored[i].frame, expected[i]) << "entry " << i;
    EXPECT_EQ(stored[i].offset, expected[i]->offset);
    EXPECT_EQ(stored[i].length, static_cast<std::int64_t>(expected[i]->length));
  }
}

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Offsets, StoredFramesOrder, ::testing::ValuesIn(orderCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brimlo
