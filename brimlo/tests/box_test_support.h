#pragma once

// Records and a fixture for the box layer's tests: a store root whose boxes
// get FakeBackends.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "brimlo/box/box_base_impl.h"
#include "brimlo/brimlo_impl.h"
#include "brimlo/object/brimlo_object.h"
#include "brimlo/util/async.h"
#include "fake_backend.h"

namespace brimlo::testing {

/// A record like the shop's sales: stored under integer keys.
class TestSale : public BrimloObject {
 public:
  static constexpr const char* kTypeName = "TestSale";
  explicit TestSale(std::string comment = "") : comment(std::move(comment)) {}
  std::string typeName() const override { return kTypeName; }
  std::string comment;
};

class TestProduct : public BrimloObject {
 public:
  static constexpr const char* kTypeName = "TestProduct";
  std::string typeName() const override { return kTypeName; }
};

template <class R>
Value record(std::shared_ptr<R> r) {
  return Value(std::move(r));
}

class BoxFixture : public ::testing::Test {
 protected:
  BoxFixture() {
    root.setBackendManagerFactory([m = manager] { return m; });
    root.init("/store");
  }

  std::shared_ptr<BoxImpl> open(const std::string& name = "sales") { return loop.await(root.openBox<TestSale>(name)); }

  /// Stores sales named "sale 0", "sale 1", ... under the keys 0..count-1.
  std::vector<std::shared_ptr<TestSale>> putNumberedSales(BoxBaseImpl& box, int count) {
    std::vector<std::shared_ptr<TestSale>> stored;
    for (int i = 0; i < count; ++i) {
      stored.push_back(std::make_shared<TestSale>("sale " + std::to_string(i)));
      loop.await(box.put(i, record(stored.back())));
    }
    return stored;
  }

  /// Collects the events of `box` from now on.
  void watch(BoxBaseImpl& box) {
    subscriptions.push_back(box.watch().listen([this](const BoxEvent& e) { events.push_back(e); }));
  }
  std::vector<BoxEvent> takeEvents() {
    loop.runUntilIdle();
    return std::exchange(events, {});
  }

  template <class F>
  static std::string errorOf(F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no error";
  }
  template <class T>
  std::string failureOf(const Future<T>& future) {
    return errorOf([&] { loop.await(future); });
  }

  ManualEventLoop loop;
  std::shared_ptr<FakeBackendManager> manager = std::make_shared<FakeBackendManager>();
  BrimloImpl root;
  std::vector<BoxEvent> events;
  std::vector<EventStream<BoxEvent>::Subscription> subscriptions;
};

}  // namespace brimlo::testing
