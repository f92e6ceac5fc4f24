// Random puts, deletes, compactions, failed writes and reopenings through the
// store root on real files, checked against a plain map.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <variant>

#include "brimlo/box/box_base_impl.h"
#include "brimlo/brimlo_impl.h"
#include "brimlo/testing/fault_injecting_file_system.h"
#include "brimlo/util/errors.h"
#include "file_test_support.h"

namespace brimlo {
namespace {

// Integers before texts, texts by their (ASCII) bytes: the box's key order.
using ModelKey = std::variant<std::int64_t, std::string>;
using Model = std::map<ModelKey, std::string>;

BoxKey toBoxKey(const ModelKey& key) { return key.index() == 0 ? BoxKey(std::get<0>(key)) : BoxKey(std::get<1>(key)); }

class StorePropertyTest : public ::testing::TestWithParam<unsigned> {
 protected:
  ManualEventLoop loop;
  testing::TempDir dir;
  FaultInjectingFileSystem faults{FileSystem::native()};
  BrimloImpl root{faults};
  std::shared_ptr<BoxImpl> box;
  Model model;
  std::mt19937 random{GetParam()};

  void SetUp() override {
    root.init(dir.path());
    reopen();
  }
  void TearDown() override { loop.await(root.close()); }

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

  ModelKey randomKey() {
    if (below(4) == 0) return std::string(1, static_cast<char>('a' + below(8)));
    return std::int64_t{below(40)};
  }
  std::string randomValue() {
    return std::string(static_cast<std::size_t>(below(60)), static_cast<char>('A' + below(26)));
  }

  /// One write, not awaited yet; `apply` brings the model along if it succeeds.
  struct Write {
    Future<void> done;
    std::function<void()> apply;
  };
  Write startRandomWrite() {
    if (below(3) != 0) return startRandomPut();
    const ModelKey key = randomKey();
    return {box->deleteKey(toBoxKey(key)), [this, key] { model.erase(key); }};
  }
  /// A put always reaches the file, unlike the delete of a missing key.
  Write startRandomPut() {
    const ModelKey key = randomKey();
    std::string value = randomValue();
    return {box->put(toBoxKey(key), Value(value)), [this, key, value] { model[key] = value; }};
  }

  void reopen() {
    if (box) loop.await(box->close());
    ::testing::internal::CaptureStdout();
    box = loop.await(root.openBox<Value>("Ledger"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "a clean file needs no repair";
  }

  void expectBoxMatchesModel(const char* when) {
    ASSERT_EQ(box->length(), model.size()) << when;
    std::size_t i = 0;
    for (const auto& [key, value] : model) {
      ASSERT_EQ(box->keys()[i], toBoxKey(key)) << when;
      ASSERT_EQ(box->getAt(i), Value(value)) << when;
      ++i;
    }
  }
};

TEST_P(StorePropertyTest, TheBoxAndItsFileFollowAPlainMap) {
  for (int step = 0; step < 300; ++step) {
    const int choice = below(20);
    if (choice < 12) {
      // A few writes in flight at once; they complete in call order.
      std::vector<Write> writes;
      for (int n = below(3) + 1; n > 0; --n) writes.push_back(startRandomWrite());
      for (auto& w : writes) {
        loop.await(w.done);
        w.apply();
      }
    } else if (choice < 15) {
      // The first write fails (sometimes leaving half a batch on the disk);
      // the one queued behind it still lands.
      if (below(2) == 0) {
        faults.failNth(FaultOp::Write, 1, ".brimlo");
      } else {
        faults.shortWriteNth(1, static_cast<std::size_t>(below(20) + 1), ".brimlo");
      }
      Write failing = startRandomPut();
      Write queued = startRandomWrite();
      EXPECT_THROW(loop.await(failing.done), FileSystemError);
      loop.await(queued.done);
      queued.apply();
      ASSERT_TRUE(faults.allFired());
    } else if (choice < 17) {
      loop.await(box->compact());
    } else {
      reopen();
    }
    expectBoxMatchesModel("after a step");
  }
  reopen();
  expectBoxMatchesModel("after the last reopening");
  EXPECT_GT(faults.calls(FaultOp::Rename), 1) << "the run must have compacted the file, on request and by itself";
}

INSTANTIATE_TEST_SUITE_P(Seeds, StorePropertyTest, ::testing::Values(1u, 2u, 3u, 42u, 2024u));

}  // namespace
}  // namespace brimlo
