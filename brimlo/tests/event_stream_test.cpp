/*
 * Checks when an EventStream hands over its events and who receives them. The fixture pairs a
 * manually driven loop with a stream of ints, and listeners append to a local vector that tests
 * inspect around a run of the loop. Raising an event only queues it, so each test can change
 * something before delivery: subscribe late, cancel, close or destroy the stream.
 */
#include "brimlo/util/event_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brimlo/util/async.h"

namespace brimlo {
namespace {

class EventStreamTest : public ::testing::Test {
 protected:
  // Declared before the stream, so it is constructed first and destroyed last.
  ManualEventLoop loop;
  EventStream<int> stream;
};

TEST_F(EventStreamTest, DeliversAfterTheRaisingCallInOrderToEveryListener) {
  std::vector<std::string> seen;
  auto a = stream.listen([&](int e) { seen.push_back("a" + std::to_string(e)); });
  auto b = stream.listen([&](int e) { seen.push_back("b" + std::to_string(e)); });
  stream.add(1);
  stream.add(2);
  EXPECT_TRUE(seen.empty());
  loop.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "a2", "b2"}));
}

TEST_F(EventStreamTest, EventsWithoutListenersAreDroppedWithoutPosting) {
  stream.add(1);
  EXPECT_TRUE(loop.idle());
  std::vector<int> seen;
  auto sub = stream.listen([&](int e) { seen.push_back(e); });
  loop.runUntilIdle();
  EXPECT_TRUE(seen.empty());
}

TEST_F(EventStreamTest, ListenersSeeOnlyEventsRaisedWhileSubscribed) {
  std::vector<int> early, late;
  auto a = stream.listen([&](int e) { early.push_back(e); });
  stream.add(1);
  // Event 1 is still undelivered here, yet this listener must miss it: receivers are fixed when an
  // event is raised.
  auto b = stream.listen([&](int e) { late.push_back(e); });
  stream.add(2);
  loop.runUntilIdle();
  EXPECT_EQ(early, (std::vector<int>{1, 2}));
  EXPECT_EQ(late, (std::vector<int>{2}));
}

TEST_F(EventStreamTest, CancelStopsPendingDeliveryAndDestructionCancels) {
  std::vector<int> seen;
  {
    auto sub = stream.listen([&](int e) { seen.push_back(e); });
    stream.add(1);
  }
  EXPECT_FALSE(stream.hasListeners());
  // The factor 10 tells leaks apart: 1 would come from the first listener, 20 from this one.
  auto other = stream.listen([&](int e) { seen.push_back(10 * e); });
  stream.add(2);
  other.cancel();
  other.cancel();  // twice is harmless
  loop.runUntilIdle();
  EXPECT_TRUE(seen.empty());
}

TEST_F(EventStreamTest, AListenerMayCancelAnotherDuringDelivery) {
  std::vector<std::string> seen;
  // Declared early so that the first listener can capture it; it is filled before the loop runs.
  EventStream<int>::Subscription second;
  auto first = stream.listen([&](int e) {
    seen.push_back("first" + std::to_string(e));
    second.cancel();
  });
  second = stream.listen([&](int e) { seen.push_back("second" + std::to_string(e)); });
  stream.add(1);
  loop.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"first1"}));
}

TEST_F(EventStreamTest, CloseDeliversPendingEventsThenDone) {
  std::vector<std::string> seen;
  auto sub = stream.listen([&](int e) { seen.push_back(std::to_string(e)); }, [&] { seen.push_back("done"); });
  stream.add(1);
  Future<void> closed = stream.close();
  EXPECT_FALSE(closed.isReady());
  stream.add(2);  // after close: dropped
  loop.await(closed);
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "done"}));
  EXPECT_FALSE(sub.active());
  EXPECT_TRUE(stream.close().isReady());

  bool doneAfterClose = false;
  auto late = stream.listen([](int) {}, [&] { doneAfterClose = true; });
  loop.runUntilIdle();
  EXPECT_TRUE(doneAfterClose);
}

TEST_F(EventStreamTest, SubscriptionMayOutliveTheStream) {
  std::vector<int> seen;
  auto owned = std::make_unique<EventStream<int>>();
  auto sub = owned->listen([&](int e) { seen.push_back(e); });
  // Queued before the stream is destroyed, so it must still arrive, and cancelling afterwards must
  // work without the stream.
  owned->add(7);
  owned.reset();
  loop.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<int>{7}));
  sub.cancel();
}

}  // namespace
}  // namespace brimlo
