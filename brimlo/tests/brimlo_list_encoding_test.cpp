// The encoding of BrimloLists (id 12): box name and keys, resolved against
// the open box when read back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "box_test_support.h"
#include "brimlo/binary/binary_reader_impl.h"
#include "brimlo/binary/binary_writer_impl.h"
#include "brimlo/object/brimlo_list.h"
#include "brimlo/util/errors.h"
#include "encoding_test_support.h"

namespace brimlo::testing {
namespace {

// Stores four sales: sales[0] to sales[2] under the integer keys 0 to 2, and sales[3] under the
// text key "x", so that both kinds of key get encoded.
class BrimloListEncoding : public BoxFixture {
 protected:
  void SetUp() override {
    box = open("sales");
    for (auto& sale : putNumberedSales(*box, 3)) sales.push_back(sale);
    sales.push_back(std::make_shared<TestSale>("keyed by text"));
    loop.await(box->put("x", record(sales.back())));
  }

  std::string encode(const Value& value) {
    BinaryWriterImpl writer(root);
    writer.write(value);
    return toHex(writer.toBytes());
  }

  std::shared_ptr<BoxImpl> box;
  std::vector<std::shared_ptr<BrimloObject>> sales;
};

TEST_F(BrimloListEncoding, ListWritesItsBoxNameAndTheKeysInListOrder) {
  auto list = BrimloListImpl::create(box, {sales[2], sales[3], sales[0]});
  // Id 0C, the count 3 as four bytes, lowest first, then the name length 05 and "sales". Each key
  // starts with its kind: 00 and four bytes for the integer 2, 01 with length 01 and 78 for "x",
  // 00 and four bytes for the integer 0.
  const std::string expected = "0C 03 00 00 00 05 73 61 6C 65 73 00 02 00 00 00 01 01 78 00 00 00 00 00";
  EXPECT_EQ(encode(Value(list)), expected);

  const auto bytes = hex(expected);
  BinaryReaderImpl reader(bytes.data(), bytes.size(), root);
  const auto back = reader.read().asBrimloList();
  // Shared pointers compare by identity, so reading has to yield the very instances the open box
  // holds, not equal copies.
  EXPECT_EQ(back->objects(), (std::vector<std::shared_ptr<BrimloObject>>{sales[2], sales[3], sales[0]}));
}

TEST_F(BrimloListEncoding, ListInsideAListRoundTrips) {
  auto list = BrimloListImpl::create(box, {sales[1]});
  // The 7 behind the list shows that the reader stops exactly at the end of the list's bytes.
  const std::string encoded = encode(Value(ValueList{Value(list), 7}));
  const auto bytes = hex(encoded);
  BinaryReaderImpl reader(bytes.data(), bytes.size(), root);
  const ValueList back = reader.read().asList();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].asBrimloList()->objects(), std::vector<std::shared_ptr<BrimloObject>>{sales[1]});
  EXPECT_EQ(back[1], Value(7));
}

TEST_F(BrimloListEncoding, ListOfAClosedBoxCannotBeWritten) {
  auto list = BrimloListImpl::fromKeys(root, "products", {0});
  BinaryWriterImpl writer(root);
  try {
    writer.write(Value(list));
    ADD_FAILURE() << "no error";
  } catch (const BrimloError& e) {
    EXPECT_STREQ(e.what(), "To use this list, you have to open the box \"products\" first.");
  }
}

// 256 is one more than the single length byte can hold. No box of this name is open either, so the
// expected message needs the length check to come before the box lookup.
TEST_F(BrimloListEncoding, BoxNameLongerThan255IsRefused) {
  BinaryWriterImpl writer(root);
  try {
    writer.write(Value(BrimloListImpl::fromKeys(root, std::string(256, 'b'), {})));
    ADD_FAILURE() << "no error";
  } catch (const BrimloError& e) {
    EXPECT_STREQ(e.what(), "BrimloList box names need to be at most 255 characters long, got 256.");
  }
}

}  // namespace
}  // namespace brimlo::testing
