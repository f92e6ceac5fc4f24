/*
 * Checks the in-memory index of a box: plain inserts, batches that wait for their write to finish,
 * the undoing of failed batches, and the events a listener receives. Most tests change a keystore,
 * run the manual event loop so that waiting events arrive, then compare index and events with
 * expected values. A batch changes the index as soon as beginTransaction accepts it;
 * commitTransaction and cancelTransaction then settle the oldest pending batch, so the tests
 * settle batches in the order they began them. The last two tests drive TransactionQueue and
 * KeyTransaction directly, without a keystore.
 */
#include "brimlo/box/keystore.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brimlo/util/async.h"

namespace brimlo {
namespace {

using State = std::map<std::string, std::string>;

FramePtr put(const std::string& key, const std::string& value) { return Frame::make(key, value); }
FramePtr del(const std::string& key) { return Frame::deletion(key); }

class KeystoreTest : public ::testing::Test {
 protected:
  ManualEventLoop loop;
  Keystore keystore;
  std::vector<BoxEvent> events;
  // Declared after the keystore and the vector, so it is destroyed before them; the callback
  // writes to events through this.
  EventStream<BoxEvent>::Subscription subscription =
      keystore.watch().listen([this](const BoxEvent& e) { events.push_back(e); });

  // Flattens the index to text for comparison. It calls asString() on keys and values, so it suits
  // tests that store strings for both.
  State state() const {
    State out;
    for (const auto& node : keystore.index()) out[node.key().asString()] = node.value()->value.asString();
    return out;
  }
  std::vector<BoxEvent> takeEvents() {
    loop.runUntilIdle();
    // Leaves the member empty, so each call returns just what arrived since the previous one.
    return std::exchange(events, {});
  }
};

TEST_F(KeystoreTest, InsertReportsReplacedFramesCountsThemAndRaisesEvents) {
  FramePtr first = put("a", "1");
  EXPECT_EQ(keystore.insert(first), nullptr);
  // FramePtr compares by address, so this asks for the very frame inserted before, not an equal
  // copy.
  EXPECT_EQ(keystore.insert(put("a", "2")), first);  // replaced
  EXPECT_EQ(keystore.insert(del("zz")), nullptr);    // absent: no event
  EXPECT_NE(keystore.insert(del("a")), nullptr);
  // With false as second argument the insert changes the index but raises no event, which is why
  // "b" is missing from the events below yet present in the state.
  keystore.insert(put("b", "quiet"), false);
  // The two are the replacement of "a" and its deletion. First inserts and the deletion of the
  // absent "zz" add nothing.
  EXPECT_EQ(keystore.deletedEntries(), 2);
  EXPECT_EQ(takeEvents(), (std::vector<BoxEvent>{{"a", "1"}, {"a", "2"}, {"a", Value(), true}}));
  EXPECT_EQ(state(), (State{{"b", "quiet"}}));
  keystore.resetDeletedEntries();
  EXPECT_EQ(keystore.deletedEntries(), 0);
}

TEST_F(KeystoreTest, AutoIncrementFollowsTheLargestIntegerKey) {
  EXPECT_EQ(keystore.autoIncrementCounter(), -1);
  // The next key is the counter plus one, so a counter of -1 gives 0.
  EXPECT_EQ(keystore.autoIncrement(), 0);
  keystore.insert(Frame::make(10, "x"));
  keystore.insert(Frame::make(4, "y"));
  keystore.insert(Frame::make("text", "z"));
  // Neither the smaller key 4, the text key nor this deletion moves the counter from 10, so the
  // next key is 11 and a deleted key is not handed out again.
  keystore.insert(Frame::deletion(10));
  EXPECT_EQ(keystore.autoIncrementCounter(), 10);
  EXPECT_EQ(keystore.autoIncrement(), 11);
}

TEST_F(KeystoreTest, TransactionWithoutChangesIsNotQueued) {
  keystore.insert(put("a", "1"));
  // Discards the event of the setup insert, so the final check sees just what the two refused
  // batches raised.
  takeEvents();
  EXPECT_FALSE(keystore.beginTransaction({del("missing")}));
  EXPECT_FALSE(keystore.beginTransaction({}));
  EXPECT_EQ(keystore.pendingTransactions(), 0u);
  EXPECT_TRUE(takeEvents().empty());
}

TEST_F(KeystoreTest, CommitKeepsTheChange) {
  ASSERT_TRUE(keystore.beginTransaction({put("a", "1"), put("b", "2")}));
  EXPECT_EQ(state(), (State{{"a", "1"}, {"b", "2"}}));  // visible before the write completes
  keystore.commitTransaction();
  EXPECT_EQ(keystore.pendingTransactions(), 0u);
  EXPECT_EQ(state(), (State{{"a", "1"}, {"b", "2"}}));
}

// Two writes pending at once, the first of them failing or not, the second
// touching the same key or another one. Whatever the outcome, the index must
// end as the disk does: the initial content plus the committed writes, and the
// events seen by a listener must lead from the initial content to it.
struct Step {
  std::string key;
  std::optional<std::string> value;  // none: deletion
};

// Takes the state by value, so the caller's copy stays unchanged. Steps run in order and the last
// one for a key wins: k=a followed by k=a2 leaves a2.
State apply(State s, const std::vector<Step>& steps) {
  for (const auto& step : steps) {
    if (step.value) {
      s[step.key] = *step.value;
    } else {
      s.erase(step.key);
    }
  }
  return s;
}

std::vector<FramePtr> framesOf(const std::vector<Step>& steps) {
  std::vector<FramePtr> frames;
  for (const auto& step : steps) frames.push_back(step.value ? put(step.key, *step.value) : del(step.key));
  return frames;
}

TEST_F(KeystoreTest, FailedWriteWithAnotherQueuedBehindIt) {
  const std::vector<State> initials = {{}, {{"k", "old"}}, {{"k", "old"}, {"j", "other"}}};
  const std::vector<std::vector<Step>> writes = {
      {{"k", "a"}},               // put
      {{"k", std::nullopt}},      // delete
      {{"j", "b"}},               // another key
      {{"k", "a"}, {"k", "a2"}},  // the same key twice in one batch
      {{"k", std::nullopt}, {"k", "c"}},
  };
  // Both writes succeeding is left out. The loops below give 3 initial states x 5 first x 5 second
  // writes x 3 outcomes = 225 cases.
  enum Outcome { kFailFirst, kFailBoth, kFailSecond };
  for (const State& initial : initials) {
    for (const auto& first : writes) {
      for (const auto& second : writes) {
        for (Outcome outcome : {kFailFirst, kFailBoth, kFailSecond}) {
          Keystore ks;
          // Filled without events and before the listener exists, so seen starts from the initial
          // content, as the replay further down assumes.
          for (const auto& [k, v] : initial) ks.insert(put(k, v), false);
          std::vector<BoxEvent> seen;
          auto sub = ks.watch().listen([&](const BoxEvent& e) { seen.push_back(e); });

          // The box only writes deletions of keys that are present.
          auto effective = [&](const std::vector<Step>& steps) {
            std::vector<Step> out;
            for (const auto& s : steps) {
              if (s.value || ks.containsKey(s.key)) out.push_back(s);
            }
            return out;
          };
          const auto firstSteps = effective(first);
          const bool firstQueued = ks.beginTransaction(framesOf(firstSteps));
          // Must be worked out after the first batch has begun, because it looks at the index that
          // batch already changed. If both delete "k", the second finds it gone, becomes empty and
          // is not queued.
          const auto secondSteps = effective(second);
          const bool secondQueued = ks.beginTransaction(framesOf(secondSteps));

          State expected = initial;
          // A batch that was refused must not be settled: the call would act on the front of the
          // queue and hit the other batch.
          if (firstQueued) {
            if (outcome == kFailSecond) {
              ks.commitTransaction();
              expected = apply(expected, firstSteps);
            } else {
              ks.cancelTransaction();
            }
          }
          if (secondQueued) {
            if (outcome == kFailFirst) {
              ks.commitTransaction();
              expected = apply(expected, secondSteps);
            } else {
              // With k=old at first, then k=a and a deletion of k both failing, the result must be
              // old, not the a that the second batch displaced.
              ks.cancelTransaction();
            }
          }
          loop.runUntilIdle();

          State actual;
          for (const auto& node : ks.index()) actual[node.key().asString()] = node.value()->value.asString();
          // Applies the events to the initial content the way a listener would, so a missing,
          // surplus or misordered event that changes the outcome shows up.
          State replayed = initial;
          for (const auto& e : seen) {
            if (e.deleted) {
              replayed.erase(e.key.asString());
            } else {
              replayed[e.key.asString()] = e.value.asString();
            }
          }
          // The references point into the contiguous writes vector, so subtracting its start gives
          // each write's index.
          const std::string trace = "initial size " + std::to_string(initial.size()) + ", first " +
                                    std::to_string(&first - writes.data()) + ", second " +
                                    std::to_string(&second - writes.data()) + ", outcome " + std::to_string(outcome);
          EXPECT_EQ(actual, expected) << trace;
          EXPECT_EQ(replayed, expected) << "events: " << trace;
          EXPECT_EQ(ks.pendingTransactions(), 0u) << trace;
        }
      }
    }
  }
}

TEST_F(KeystoreTest, CancelRaisesEventsForRestoredAndRemovedKeys) {
  keystore.insert(put("k", "old"));
  takeEvents();
  ASSERT_TRUE(keystore.beginTransaction({put("k", "new"), put("n", "fresh")}));
  keystore.cancelTransaction();
  EXPECT_EQ(state(), (State{{"k", "old"}}));
  auto seen = takeEvents();
  // Two events from applying the batch and two from undoing it. Asserted, because the indexing
  // below needs them.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], (BoxEvent{"k", "new"}));
  EXPECT_EQ(seen[1], (BoxEvent{"n", "fresh"}));
  // Restorations and removals follow, in any key order.
  std::vector<BoxEvent> undo(seen.begin() + 2, seen.end());
  EXPECT_TRUE(std::count(undo.begin(), undo.end(), BoxEvent{"k", "old"}) == 1);
  EXPECT_TRUE(std::count(undo.begin(), undo.end(), BoxEvent{"n", Value(), true}) == 1);
}

// A batch that replaced many keys looks them up in a set when undone; the
// result must be the same as for a short one.
TEST_F(KeystoreTest, CancellingALargeBatchRestoresEveryKeyItTouched) {
  State before;
  std::vector<FramePtr> batch;
  // Builds a batch of 80 frames: 40 replace existing keys and 40 add new ones, so the undo has to
  // restore as well as remove.
  for (int i = 0; i < 40; ++i) {
    const std::string key = "k" + std::to_string(i);
    keystore.insert(put(key, "old"));
    before[key] = "old";
    batch.push_back(put(key, "new"));
    batch.push_back(put("fresh" + std::to_string(i), "new"));
  }
  ASSERT_TRUE(keystore.beginTransaction(batch));
  keystore.cancelTransaction();
  EXPECT_EQ(state(), before);
  EXPECT_EQ(keystore.pendingTransactions(), 0u);
}

TEST_F(KeystoreTest, CancelNewestLeavesTheOlderPendingWrite) {
  ASSERT_TRUE(keystore.beginTransaction({put("a", "1")}));
  ASSERT_TRUE(keystore.beginTransaction({put("b", "2")}));
  // Takes the batch at the back, "b", whereas cancelTransaction below takes the front one.
  keystore.cancelNewestTransaction();
  EXPECT_EQ(state(), (State{{"a", "1"}}));
  EXPECT_EQ(keystore.pendingTransactions(), 1u);
  keystore.cancelTransaction();
  EXPECT_TRUE(state().empty());
}

TEST_F(KeystoreTest, ClosedKeystoreDropsEvents) {
  std::vector<std::string> order;
  auto sub =
      keystore.watch().listen([&](const BoxEvent&) { order.push_back("event"); }, [&] { order.push_back("done"); });
  keystore.insert(put("a", "1"));
  // Closing starts before "b" is inserted but is awaited afterwards. The earlier event for "a"
  // must still arrive ahead of the done callback.
  Future<void> closed = keystore.close();
  keystore.insert(put("b", "2"));
  loop.await(closed);
  EXPECT_EQ(order, (std::vector<std::string>{"event", "done"}));
}

// The queue reuses the slots of finished transactions: a reused slot must
// start empty, removals must keep the others in order, and a finished
// transaction must let go of the frames it replaced.
TEST(TransactionQueue, KeepsOrderAcrossRemovalsAndReusesSlotsEmpty) {
  TransactionQueue queue;
  // Reads the first added key of each transaction, so every slot needs one; pushFor sees to that.
  const auto pendingKeys = [&queue] {
    std::vector<BoxKey> keys;
    for (std::size_t i = 0; i < queue.size(); ++i) keys.push_back(queue[i].added.front());
    return keys;
  };
  const auto pushFor = [&queue](std::int64_t key, const FramePtr& replaced) {
    KeyTransaction& transaction = queue.pushBack();
    EXPECT_TRUE(transaction.added.empty() && transaction.deleted.empty()) << "slot for " << key;
    transaction.added.push_back(key);
    transaction.setDeleted(key, replaced);
  };
  std::vector<FramePtr> replaced;
  for (std::int64_t key : {1, 2, 3}) replaced.push_back(Frame::make(key, "old"));
  std::vector<std::weak_ptr<Frame>> watched(replaced.begin(), replaced.end());
  for (std::size_t i = 0; i < 3; ++i) pushFor(static_cast<std::int64_t>(i) + 1, replaced[i]);
  // Drops the test's own references, leaving the transactions as owners. Otherwise expired() could
  // not show that a finished transaction released its frame.
  replaced.clear();

  queue.eraseAt(1);
  EXPECT_EQ(pendingKeys(), (std::vector<BoxKey>{1, 3}));
  EXPECT_TRUE(watched[1].expired());
  queue.popFront();
  EXPECT_TRUE(watched[0].expired());
  pushFor(4, Frame::make(4, "old"));  // behind a slot emptied in front
  pushFor(5, Frame::make(5, "old"));
  EXPECT_EQ(pendingKeys(), (std::vector<BoxKey>{3, 4, 5}));
  queue.popBack();
  EXPECT_EQ(pendingKeys(), (std::vector<BoxKey>{3, 4}));
  queue.popFront();
  queue.popFront();
  EXPECT_TRUE(queue.empty());
  EXPECT_TRUE(watched[2].expired());
  pushFor(6, Frame::make(6, "old"));
  EXPECT_EQ(pendingKeys(), (std::vector<BoxKey>{6}));
}

TEST(KeyTransaction, HoldsEachReplacedKeyOnce) {
  KeyTransaction transaction;
  FramePtr first = Frame::make("a", "1");
  FramePtr second = Frame::make("a", "2");
  transaction.setDeleted("a", first);
  transaction.setDeleted("b", Frame::make("b", "1"));
  // A second call for "a" overwrites the stored frame rather than adding an entry, hence a size of
  // 2 and second as the frame found.
  transaction.setDeleted("a", second);
  ASSERT_EQ(transaction.deleted.size(), 2u);
  ASSERT_NE(transaction.findDeleted("a"), nullptr);
  EXPECT_EQ(*transaction.findDeleted("a"), second);
  transaction.eraseDeleted("a");
  EXPECT_FALSE(transaction.hasDeleted("a"));
  EXPECT_TRUE(transaction.hasDeleted("b"));
  EXPECT_EQ(transaction.findDeleted("c"), nullptr);
}

}  // namespace
}  // namespace brimlo
