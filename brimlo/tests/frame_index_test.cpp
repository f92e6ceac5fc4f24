#include "brimlo/box/frame_index.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <random>
#include <string>
#include <variant>

#include "brimlo/util/errors.h"

namespace brimlo {
namespace {

// Integer keys sort before text keys, as in a box; the model orders them so.
using ModelKey = std::variant<std::int64_t, std::string>;
using Model = std::map<ModelKey, std::string>;

BoxKey boxKey(const ModelKey& key) { return key.index() == 0 ? BoxKey(std::get<0>(key)) : BoxKey(std::get<1>(key)); }

FramePtr frame(const ModelKey& key, const std::string& value) { return Frame::make(boxKey(key), Value(value)); }

// Order, lookups by key and by position, and the length, all against the
// model.
void expectMatches(const FrameIndex& index, const Model& model) {
  ASSERT_EQ(index.length(), model.size());
  std::size_t i = 0;
  auto entry = index.begin();
  for (const auto& [key, value] : model) {
    ASSERT_NE(entry, index.end());
    EXPECT_EQ((*entry).key(), boxKey(key));
    EXPECT_EQ((*entry).value()->value.asString(), value);
    EXPECT_EQ(index.getAt(i)->value.asString(), value) << "position " << i;
    const FramePtr* found = index.find(boxKey(key));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ((*found)->value.asString(), value);
    ++entry;
    ++i;
    EXPECT_EQ(index.upperBound(boxKey(key)), entry) << "after position " << i - 1;
  }
  EXPECT_EQ(entry, index.end());
  EXPECT_THROW(index.getAt(model.size()), RangeError);
}

TEST(FrameIndex, AscendingAppendsFillBlocksAndStayInOrder) {
  FrameIndex index;
  Model model;
  const std::int64_t n = 3 * FrameIndex::kBlockCapacity + 7;
  for (std::int64_t k = 0; k < n; ++k) {
    EXPECT_FALSE(index.insert(frame(k, std::to_string(k))).has_value());
    model[k] = std::to_string(k);
  }
  expectMatches(index, model);
  EXPECT_EQ(index.find(BoxKey(n)), nullptr);
}

// Inserts, replacements and removals at random places split full blocks and
// drop empty ones; positions must follow every change.
TEST(FrameIndex, RandomChangesMatchAnOrderedMap) {
  std::mt19937 rng(11);
  for (int round = 0; round < 4; ++round) {
    FrameIndex index;
    Model model;
    const int range = round < 2 ? 3000 : 200;  // few distinct keys: many replacements and removals
    for (int step = 0; step < 6000; ++step) {
      const int pick = static_cast<int>(rng() % static_cast<unsigned>(range));
      const ModelKey key = rng() % 8 == 0 ? ModelKey(std::string("k") + std::to_string(pick)) : ModelKey(pick);
      if (rng() % 3 == 0) {
        const auto removed = index.remove(boxKey(key));
        ASSERT_EQ(removed.has_value(), model.count(key) == 1);
        if (removed) {
          EXPECT_EQ((*removed)->value.asString(), model[key]);
        }
        model.erase(key);
      } else {
        const std::string value = "v" + std::to_string(step);
        const auto replaced = index.insert(frame(key, value));
        ASSERT_EQ(replaced.has_value(), model.count(key) == 1);
        if (replaced) {
          EXPECT_EQ((*replaced)->value.asString(), model[key]);
        }
        model[key] = value;
      }
      // Positions are asked for between changes too, not only at the end.
      if (step % 997 == 0 && !model.empty()) {
        const std::size_t at = rng() % model.size();
        EXPECT_EQ(index.getAt(at)->value.asString(), std::next(model.begin(), static_cast<std::ptrdiff_t>(at))->second);
      }
    }
    // Keys present or not, below, between and above the ones stored.
    for (int probe = -1; probe <= range; probe += 7) {
      for (const ModelKey& key : {ModelKey(probe), ModelKey(std::string("k") + std::to_string(probe))}) {
        const auto next = model.upper_bound(key);
        const auto entry = index.upperBound(boxKey(key));
        if (next == model.end()) {
          EXPECT_EQ(entry, index.end());
        } else {
          ASSERT_NE(entry, index.end());
          EXPECT_EQ((*entry).key(), boxKey(next->first));
        }
      }
    }
    expectMatches(index, model);
    index.clear();
    expectMatches(index, {});
  }
}

// A block of consecutive keys finds a key by its distance from the block's
// last key; gaps, negative keys and keys far apart must still be found, and
// absent keys not.
TEST(FrameIndex, FindsKeysInBlocksWithAndWithoutGaps) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  FrameIndex index;
  Model model;
  const auto put = [&](std::int64_t key) {
    index.insert(frame(key, std::to_string(key)));
    model[key] = std::to_string(key);
  };
  for (std::int64_t k = 0; k < 2 * static_cast<std::int64_t>(FrameIndex::kBlockCapacity); ++k) put(k);
  for (std::int64_t k : {kMin, kMin + 1, std::int64_t{-3}, kMax - 1, kMax}) put(k);
  index.remove(BoxKey(std::int64_t{100}));  // the first block has a gap now
  model.erase(std::int64_t{100});
  put(5000);
  expectMatches(index, model);
  for (std::int64_t absent : {std::int64_t{100}, std::int64_t{-1}, kMin + 2, kMax - 2, std::int64_t{4999}}) {
    EXPECT_EQ(index.find(BoxKey(absent)), nullptr) << absent;
  }
}

TEST(FrameIndex, RemovingFromAnEmptyIndexGivesNothing) {
  FrameIndex index;
  EXPECT_FALSE(index.remove(BoxKey(1)).has_value());
  EXPECT_EQ(index.find(BoxKey("a")), nullptr);
  EXPECT_EQ(index.begin(), index.end());
  EXPECT_EQ(index.upperBound(BoxKey(1)), index.end());
}

}  // namespace
}  // namespace brimlo
