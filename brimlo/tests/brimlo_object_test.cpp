// A record keeps knowing its box after that box was closed, whether or not
// the box object still exists (the restore closes every box and drops it
// while screens still hold records taken from it).

#include <gtest/gtest.h>

#include "box_test_support.h"

namespace brimlo::testing {
namespace {

class RecordOfClosedBoxTest : public BoxFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(RecordOfClosedBoxTest, CannotBeDeletedNorStoredElsewhere) {
  const bool releaseTheBox = GetParam();
  auto sale = std::make_shared<TestSale>("kept by a screen");
  std::weak_ptr<BoxImpl> closedBox;
  std::shared_ptr<BoxImpl> kept;
  {
    auto box = open("sales");
    loop.await(box->put(7, record(sale)));
    loop.await(root.close());
    closedBox = box;
    if (!releaseTheBox) kept = box;
  }
  loop.runUntilIdle();
  EXPECT_EQ(closedBox.expired(), releaseTheBox);

  EXPECT_TRUE(sale->isInBox());
  EXPECT_EQ(sale->key(), std::optional<BoxKey>(7));
  EXPECT_EQ(failureOf(sale->deleteFromBox()), "Box has already been closed.");

  auto reopened = open("sales");
  EXPECT_EQ(failureOf(reopened->put(7, record(sale))),
            "The same instance of an BrimloObject cannot be stored in two different boxes.");
  EXPECT_FALSE(reopened->containsKey(7));
}

INSTANTIATE_TEST_SUITE_P(BoxKeptOrReleased, RecordOfClosedBoxTest, ::testing::Bool());

TEST_F(BoxFixture, DetachedRecordStillMovesToAnotherBox) {
  auto sales = open("sales");
  auto archive = open("archive");
  auto sale = std::make_shared<TestSale>();
  loop.await(sales->put(1, record(sale)));
  loop.await(sales->deleteKey(1));  // detaches it
  EXPECT_FALSE(sale->isInBox());
  EXPECT_EQ(failureOf(sale->deleteFromBox()), "This object is currently not in a box.");
  loop.await(archive->put(1, record(sale)));
  EXPECT_EQ(sale->box(), archive);
}

}  // namespace
}  // namespace brimlo::testing
