/*
 * Checks how a BrimloList stays in step with the box its objects live in. Lists come either from
 * objects already in the box or from bare keys, which are looked up at first use. Each object
 * counts its occurrences per list, and the tests read these counts to see that adding, replacing,
 * shortening, deleting from the box and destroying the list keep both sides in agreement. The
 * fixture opens "sales" with three records before each test.
 */
#include "brimlo/object/brimlo_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "box_test_support.h"
#include "brimlo/registry/type_registry.h"
#include "brimlo/util/errors.h"

namespace brimlo::testing {
namespace {

class BrimloListTest : public BoxFixture {
 protected:
  void SetUp() override {
    box = open("sales");
    sales = putNumberedSales(*box, 3);
  }
  // The index is also the record's key in the box, since the sales were stored under 0, 1 and 2.
  std::shared_ptr<BrimloObject> sale(int i) const { return sales[static_cast<std::size_t>(i)]; }

  std::shared_ptr<BoxImpl> box;
  std::vector<std::shared_ptr<TestSale>> sales;
};

TEST_F(BrimloListTest, ListFromDiskResolvesAtFirstUseSkippingAbsentKeys) {
  // Six keys give four objects: 99 and "nope" are not in the box and drop out, while the repeated
  // 2 stays and counts twice.
  auto list = BrimloListImpl::fromKeys(root, "sales", {2, 0, 99, "nope", 1, 2});
  EXPECT_EQ(list->boxName(), "sales");
  EXPECT_EQ(sale(0)->brimloListCount(list.get()), 0);  // not resolved yet
  EXPECT_EQ(list->length(), 4u);
  EXPECT_EQ(list->objects(), (std::vector<std::shared_ptr<BrimloObject>>{sale(2), sale(0), sale(1), sale(2)}));
  EXPECT_EQ(list->keys(), (std::vector<BoxKey>{2, 0, 1, 2}));
  EXPECT_EQ(sale(0)->brimloListCount(list.get()), 1);
  EXPECT_EQ(sale(2)->brimloListCount(list.get()), 2);
}

TEST_F(BrimloListTest, BoxMustBeOpen) {
  auto list = BrimloListImpl::fromKeys(root, "products", {0});
  EXPECT_EQ(errorOf([&] { list->length(); }), "To use this list, you have to open the box \"products\" first.");
  auto empty = BrimloListImpl::fromKeys(root, "products", {});
  // Even a list without keys needs its box open, so the check can't be skipped when there is
  // nothing to look up.
  EXPECT_EQ(errorOf([&] { empty->length(); }), "To use this list, you have to open the box \"products\" first.");
}

TEST_F(BrimloListTest, LazyBoxesAreRefused) {
  struct LazyBox : BoxBaseImpl {
    using BoxBaseImpl::BoxBaseImpl;
    bool lazy() const noexcept override { return true; }
  };
  // Answers every box name with the lazy box, so the list meets one without the root having to
  // open it.
  struct Registry : TypeRegistryImpl {
    std::shared_ptr<BoxBaseImpl> lazyBox;
    std::shared_ptr<BoxBaseImpl> getBoxWithoutCheckInternal(std::string_view) const override { return lazyBox; }
  } registry;
  registry.lazyBox = std::make_shared<LazyBox>(root, "big", valueTypeOf<TestSale>(), std::make_shared<FakeBackend>());
  auto list = BrimloListImpl::fromKeys(registry, "big", {0});
  EXPECT_EQ(errorOf([&] { list->length(); }),
            "The box \"big\" is a lazy box. You can only use BrimloLists with normal boxes.");
}

TEST_F(BrimloListTest, ObjectsMustLiveInTheListsBox) {
  auto list = BrimloListImpl::create(box, {sale(0)});
  auto stranger = std::make_shared<TestSale>();
  auto elsewhere = std::make_shared<TestSale>();
  auto other = open("archive");
  // Key 0 is also taken in "sales", so a matching key is not enough: the object's box has to
  // match.
  loop.await(other->put(0, record(elsewhere)));
  const std::string expected = "BrimloObjects needs to be in the box \"sales\".";
  EXPECT_EQ(errorOf([&] { list->add(stranger); }), expected);
  // sale(1) alone would be accepted; it must stay unlinked because a later object in the same call
  // is refused.
  EXPECT_EQ(errorOf([&] { list->addAll({sale(1), elsewhere}); }), expected);
  EXPECT_EQ(errorOf([&] { list->set(0, stranger); }), expected);
  EXPECT_EQ(errorOf([&] { BrimloListImpl::create(box, {sale(0), stranger}); }), expected);
  EXPECT_EQ(list->keys(), (std::vector<BoxKey>{0}));  // nothing added by the failed calls
  EXPECT_EQ(sale(1)->brimloListCount(list.get()), 0);
}

TEST_F(BrimloListTest, LinkCountsFollowAddSetAndShortening) {
  auto list = BrimloListImpl::create(box);
  list->add(sale(0));
  list->addAll({sale(1), sale(0)});
  EXPECT_EQ(sale(0)->brimloListCount(list.get()), 2);

  // The list goes from keys 0, 1, 0 to 0, 1, 2, so sale 0 keeps the link of its first place.
  list->set(2, sale(2));  // one occurrence of sale 0 leaves
  EXPECT_EQ(sale(0)->brimloListCount(list.get()), 1);
  EXPECT_EQ(sale(2)->brimloListCount(list.get()), 1);

  list->setLength(1);
  EXPECT_EQ(list->keys(), (std::vector<BoxKey>{0}));
  EXPECT_EQ(sale(1)->brimloListCount(list.get()), 0);
  EXPECT_EQ(sale(2)->brimloListCount(list.get()), 0);
  // Length can only shrink: there are no objects to fill new places with.
  EXPECT_THROW(list->setLength(5), UnsupportedError);
  EXPECT_THROW(list->at(1), RangeError);
}

TEST_F(BrimloListTest, ObjectsThatLeaveTheBoxLeaveTheList) {
  auto list = BrimloListImpl::fromKeys(root, "sales", {0, 1, 2});
  // Asking for the length resolves the keys first, so the box changes below reach a list that
  // already holds its objects.
  ASSERT_EQ(list->length(), 3u);
  loop.await(box->deleteKey(1));
  // Overwriting key 2 removes the old sale from the list, and the replacement doesn't take its
  // place.
  loop.await(box->put(2, record(std::make_shared<TestSale>("replacement"))));
  EXPECT_EQ(list->objects(), (std::vector<std::shared_ptr<BrimloObject>>{sale(0)}));
  EXPECT_EQ(sale(2)->brimloListCount(list.get()), 0);
}

TEST_F(BrimloListTest, LinkingNeedsABox) {
  auto loose = std::make_shared<TestSale>();
  auto list = BrimloListImpl::create(box);
  EXPECT_EQ(errorOf([&] { loose->linkBrimloList(list); }), "This object is currently not in a box.");
}

TEST_F(BrimloListTest, DestroyedListDropsItsLinks) {
  auto list = BrimloListImpl::create(box, {sale(0), sale(0)});
  // Kept because reset() clears the pointer, while the count is still looked up by the list's
  // address afterwards.
  const BrimloListImpl* address = list.get();
  EXPECT_EQ(sale(0)->brimloListCount(address), 2);
  list.reset();
  EXPECT_EQ(sale(0)->brimloListCount(address), 0);
}

}  // namespace
}  // namespace brimlo::testing
