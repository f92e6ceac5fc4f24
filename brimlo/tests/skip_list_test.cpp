/*
 * Exercises an ordered list that can also be read by position, comparing it with a std::map that
 * receives the same changes. Most of the larger tests alter both and then call expectMatches,
 * which walks the list in order, by position and level by level. Each list gets a fixed seed, so a
 * failure can be repeated with the same structure. Smaller tests cover return values, range errors
 * and the growth of the height.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "brimlo/util/errors.h"
#include "util/indexable_skip_list.h"

namespace brimlo {
namespace {

// A three-way result: negative, zero or positive. Comparing instead of subtracting keeps it right
// for ints whose difference would overflow.
struct IntCompare {
  int operator()(int a, int b) const { return a < b ? -1 : (a > b ? 1 : 0); }
};

using List = IndexableSkipList<int, std::string, IntCompare>;
using Model = std::map<int, std::string>;

// Checks the whole structure against the model: order, values, positional
// access, and on every level that the links visit keys in order, only keys
// present on the level below, at the positions their widths add up to.
void expectMatches(const List& list, const Model& model) {
  // A failed ASSERT leaves only this function, not the calling test; a caller that must stop has
  // to check HasFatalFailure itself.
  ASSERT_EQ(list.length(), model.size());
  ASSERT_GE(list.height(), 1);
  ASSERT_LE(list.height(), List::kMaxLevels);

  std::vector<int> keys;
  for (const auto& [k, v] : model) keys.push_back(k);
  // The rank of each key in the model, which is the position the links must add up to. For the
  // keys 2, 5 and 9, key 9 has position 2.
  std::map<int, std::size_t> position;
  for (std::size_t i = 0; i < keys.size(); ++i) position[keys[i]] = i;

  std::size_t i = 0;
  for (const auto& node : list) {
    ASSERT_LT(i, keys.size());
    EXPECT_EQ(node.key(), keys[i]);
    EXPECT_EQ(node.value(), model.at(keys[i]));
    ++i;
  }
  EXPECT_EQ(i, keys.size());

  for (std::size_t p = 0; p < keys.size(); ++p) {
    EXPECT_EQ(list.keyAt(p), keys[p]) << "position " << p;
    EXPECT_EQ(list.getAt(p), model.at(keys[p]));
  }

  // The key and position pairs of the level walked last, kept to check that the next level is a
  // subset of it.
  std::vector<std::pair<int, std::size_t>> below;
  for (int level = 0; level < List::kMaxLevels; ++level) {
    const auto walk = list.walkLevel(level);
    // Levels the list has not reached yet must have no links at all.
    if (level >= list.height()) {
      EXPECT_TRUE(walk.empty()) << "level " << level << " above the height " << list.height();
      continue;
    }
    if (level == 0) {
      EXPECT_EQ(walk.size(), keys.size());
    }
    for (std::size_t w = 0; w < walk.size(); ++w) {
      const auto& [key, pos] = walk[w];
      ASSERT_TRUE(position.count(key)) << "level " << level << " links to a removed key " << key;
      EXPECT_EQ(pos, position[key]) << "width sum of key " << key << " on level " << level;
      if (w > 0) {
        EXPECT_LT(walk[w - 1].first, key);
      }
      if (level > 0) {
        // Compares whole pairs, so a key that is present below but at another position fails as
        // well.
        EXPECT_TRUE(std::find(below.begin(), below.end(), walk[w]) != below.end())
            << "key " << key << " on level " << level << " but not on the level below";
      }
    }
    below = walk;
  }
}

TEST(IndexableSkipList, EmptyList) {
  List list(IntCompare{}, 1);
  EXPECT_EQ(list.length(), 0u);
  // Even an empty list has its bottom level, so the height starts at 1 and not at 0.
  EXPECT_EQ(list.height(), 1);
  EXPECT_EQ(list.find(3), nullptr);
  EXPECT_FALSE(list.remove(3).has_value());
  EXPECT_THROW(list.getAt(0), RangeError);
  EXPECT_EQ(list.begin(), list.end());
}

TEST(IndexableSkipList, InsertReplacesAndRemoveGivesTheValueBack) {
  List list(IntCompare{}, 7);
  EXPECT_FALSE(list.insert(5, "a").has_value());
  EXPECT_FALSE(list.insert(2, "b").has_value());
  EXPECT_EQ(list.insert(5, "c"), std::optional<std::string>("a"));  // the maximum
  EXPECT_EQ(list.insert(2, "d"), std::optional<std::string>("b"));  // below the maximum
  // Four inserts but two keys: replacing a value must not add to the length.
  EXPECT_EQ(list.length(), 2u);
  ASSERT_NE(list.find(2), nullptr);
  EXPECT_EQ(*list.find(2), "d");
  EXPECT_EQ(list.remove(5), std::optional<std::string>("c"));
  EXPECT_FALSE(list.remove(5).has_value());
  expectMatches(list, {{2, "d"}});
}

TEST(IndexableSkipList, GetAtOutsideTheListIsARangeError) {
  List list(IntCompare{}, 3);
  for (int k = 0; k < 10; ++k) list.insert(k, std::to_string(k));
  EXPECT_EQ(list.getAt(9), "9");
  EXPECT_THROW(list.getAt(10), RangeError);
  // The largest std::size_t. A bounds check that first added 1 to the position would wrap round to
  // 0 and let it through.
  EXPECT_THROW(list.getAt(static_cast<std::size_t>(-1)), RangeError);
}

// Ascending keys take the append path; afterwards inserts and removals in the
// middle and at the end must keep the last-node fingers right.
TEST(IndexableSkipList, AscendingAppendsThenMixedChanges) {
  List list(IntCompare{}, 42);
  Model model;
  for (int k = 0; k < 3000; k += 2) {
    list.insert(k, std::to_string(k));
    model[k] = std::to_string(k);
  }
  expectMatches(list, model);

  // Remove the maximum repeatedly, then append beyond it again.
  for (int k = 2998; k > 2900; k -= 2) {
    // Takes away the 49 keys from 2998 down to 2902, leaving 2900 as the maximum. The next loop
    // starts at 2901 and appends directly behind it.
    EXPECT_EQ(list.remove(k), std::optional<std::string>(std::to_string(k)));
    model.erase(k);
  }
  for (int k = 2901; k < 3100; ++k) {
    list.insert(k, "x" + std::to_string(k));
    model[k] = "x" + std::to_string(k);
  }
  expectMatches(list, model);

  // Odd keys in the middle, then appends must land after them.
  for (int k = 1; k < 400; k += 2) {
    // These 200 inserts land between existing keys and shift the positions of everything after
    // them, including the last nodes that the appends below start from.
    list.insert(k, "odd");
    model[k] = "odd";
  }
  for (int k = 5000; k < 5100; ++k) {
    list.insert(k, "tail");
    model[k] = "tail";
  }
  expectMatches(list, model);
}

TEST(IndexableSkipList, RandomOperationsAgainstAMap) {
  for (std::uint64_t seed : {1u, 2u, 3u, 99u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    List list(IntCompare{}, seed);
    Model model;
    std::mt19937 rng(static_cast<unsigned>(seed));
    for (int round = 0; round < 40; ++round) {
      for (int op = 0; op < 150; ++op) {
        // Out of ten choices, five insert or replace, one appends and four remove.
        const int choice = static_cast<int>(rng() % 10);
        const int key = static_cast<int>(rng() % 600);
        if (choice < 5) {
          const std::string value = std::to_string(round) + ":" + std::to_string(op);
          auto old = list.insert(key, value);
          auto it = model.find(key);
          EXPECT_EQ(old.has_value(), it != model.end());
          if (old && it != model.end()) {
            EXPECT_EQ(*old, it->second);
          }
          model[key] = value;
        } else if (choice < 6) {
          // Appending beyond the maximum.
          const int top = model.empty() ? 0 : model.rbegin()->first + 1 + static_cast<int>(rng() % 3);
          // With a maximum of 700 the new key is 701, 702 or 703. Once such a key reaches 600 the
          // random removals, which draw from 0 to 599, no longer hit it; it stays until the list
          // is emptied.
          list.insert(top, "top");
          model[top] = "top";
        } else {
          auto removed = list.remove(key);
          auto it = model.find(key);
          EXPECT_EQ(removed.has_value(), it != model.end());
          if (it != model.end()) {
            if (removed) {
              EXPECT_EQ(*removed, it->second);
            }
            model.erase(it);
          }
        }
      }
      expectMatches(list, model);
      // Without this, a broken structure would be changed and checked again in the remaining
      // rounds.
      if (HasFatalFailure()) return;
    }
    // Empty it completely, then reuse it.
    while (!model.empty()) {
      const int key = model.begin()->first;
      // Removing the smallest key each time takes the first node until nothing is left.
      EXPECT_TRUE(list.remove(key).has_value());
      model.erase(key);
    }
    expectMatches(list, model);
    for (int k = 0; k < 50; ++k) {
      list.insert(k, "again");
      model[k] = "again";
    }
    expectMatches(list, model);
  }
}

TEST(IndexableSkipList, SameSeedSameStructure) {
  // Equal seeds are not enough by themselves: both lists must also see the same inserts in the
  // same order.
  List a(IntCompare{}, 5), b(IntCompare{}, 5);
  for (int k : {5, 1, 9, 3, 7, 11, 13, 0}) {
    a.insert(k, "");
    b.insert(k, "");
  }
  EXPECT_EQ(a.height(), b.height());
  for (int level = 0; level < List::kMaxLevels; ++level) EXPECT_EQ(a.walkLevel(level), b.walkLevel(level));
}

TEST(IndexableSkipList, HeightGrowsOneLevelAtATime) {
  List list(IntCompare{}, 11);
  int previous = list.height();
  for (int k = 0; k < 20000; ++k) {
    // Even k insert 20000, 19998 and so on downwards, odd k insert 1, 3 and so on upwards. The
    // keys never repeat, and after the first one none goes beyond the maximum, so the height grows
    // through inserts in the middle.
    list.insert(k % 2 ? k : 20000 - k, "");
    EXPECT_LE(list.height(), previous + 1);
    previous = list.height();
  }
  EXPECT_GT(list.height(), 8);  // 20000 entries reach far up with probability ~1
  EXPECT_LE(list.height(), List::kMaxLevels);
}

}  // namespace
}  // namespace brimlo
