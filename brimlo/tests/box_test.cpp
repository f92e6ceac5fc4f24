/*
 * Checks what a box shows, reports and writes during puts, deletions, replay, rollback, compaction
 * and closing. BoxTest cases run on backends that the manager hands out by box name: `stored`
 * holds the frames replayed at opening, switches delay or fail writes, and `writes` and
 * `compactions` are inspected afterwards. BoxOnFiles cases go through the file backend in a
 * temporary directory. Work moves forward when the test drives the loop or completes a delayed
 * write, and `watch` has to come before the changes whose events takeEvents is to return.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/storage_backend_memory.h"
#include "box_test_support.h"
#include "brimlo/box/box_listenable.h"
#include "brimlo/box/compaction_strategy.h"
#include "brimlo/util/errors.h"
#include "file_test_support.h"

namespace brimlo::testing {
namespace {

constexpr const char* kClosed = "Box has already been closed.";

std::vector<BoxKey> keysOf(const BoxBaseImpl& box) { return box.keys(); }

using BoxTest = BoxFixture;

TEST_F(BoxTest, AddTakesTheNextIntegerKey) {
  auto box = open();
  for (std::int64_t expected : {0, 1, 2}) EXPECT_EQ(loop.await(box->add("v")), expected);
  loop.await(box->deleteKey(2));
  // Key 2 is free again and the largest key left is 1, yet the next key is 3: a deleted key is not
  // handed out a second time.
  EXPECT_EQ(loop.await(box->add("w")), 3);
  EXPECT_EQ(keysOf(*box), (std::vector<BoxKey>{0, 1, 3}));
}

TEST_F(BoxTest, AddContinuesAfterTheLargestKeyOfTheFile) {
  // The largest live key is 3, but the file also mentions 7, so the next key is 8 even though 7
  // was deleted.
  manager->backend("sales").stored = {Frame::make(7, "a"), Frame::deletion(7), Frame::make(3, "b")};
  auto box = open();
  EXPECT_EQ(loop.await(box->add("c")), 8);
}

// Replay links each record it keeps to the box under its key, whatever the
// order of the keys in the file; a record that a later frame supersedes or
// deletes ends detached.
TEST_F(BoxTest, ReplayLinksTheRecordsItKeeps) {
  const auto sale = [](const char* comment) { return std::make_shared<TestSale>(comment); };
  const auto late = sale("late"), early = sale("early"), text = sale("text"), replaced = sale("replaced"),
             deleted = sale("deleted"), replacing = sale("replacing");
  // Keys come out of order on purpose. Key 5 appears twice and key 4 is deleted at the end, which
  // covers both ways a record can be dropped during replay.
  manager->backend("sales").stored = {Frame::make(9, record(late)),
                                      Frame::make(2, record(early)),
                                      Frame::make("t", record(text)),
                                      Frame::make(5, record(replaced)),
                                      Frame::make(4, record(deleted)),
                                      Frame::make(5, record(replacing)),
                                      Frame::deletion(4)};
  auto box = open();
  EXPECT_EQ(keysOf(*box), (std::vector<BoxKey>{2, 5, 9, "t"}));
  // One for the first record of key 5 and one for the deleted record of key 4; the deletion frame
  // adds nothing of its own.
  EXPECT_EQ(box->keystore().deletedEntries(), 2);
  const std::vector<std::pair<BoxKey, std::shared_ptr<TestSale>>> kept = {
      {2, early}, {5, replacing}, {9, late}, {"t", text}};
  for (const auto& [key, stored] : kept) {
    // Compares pointers, so the box must return the very object that was replayed, not an equal
    // one.
    EXPECT_EQ(box->getAs<TestSale>(key), stored) << stored->comment;
    EXPECT_EQ(stored->box(), box) << stored->comment;
    EXPECT_EQ(stored->key(), std::optional<BoxKey>(key)) << stored->comment;
  }
  for (const auto& gone : {replaced, deleted}) {
    EXPECT_FALSE(gone->isInBox()) << gone->comment;
    EXPECT_EQ(gone->box(), nullptr) << gone->comment;
  }
  // The largest integer key is 9; the text key "t" has no influence on the next one.
  EXPECT_EQ(loop.await(box->add("next")), 10);
}

TEST_F(BoxTest, IntegersSortBeforeTexts) {
  auto box = open();
  loop.await(box->putAll({{10, "ten"}, {"b", "bee"}, {2, "two"}, {"a", "ay"}}));
  EXPECT_EQ(keysOf(*box), (std::vector<BoxKey>{2, 10, "a", "b"}));
  EXPECT_EQ(box->values(), (std::vector<Value>{"two", "ten", "ay", "bee"}));
  // Positions follow key order: 2, 10, "a", "b". Position 2 is therefore "a", and 4, equal to the
  // length, is the first one out of range.
  EXPECT_EQ(box->getAt(2), Value("ay"));
  EXPECT_THROW(box->getAt(4), RangeError);

  // Position 1 holds key 10, so this replaces the value of that key and does not create a key 1.
  loop.await(box->putAt(1, "TEN"));
  EXPECT_EQ(box->get(10), Value("TEN"));
  const auto writes = manager->backend("sales").writes.size();
  Future<void> bad = box->putAt(4, "x");
  EXPECT_TRUE(bad.hasError());  // at once, before anything is written
  EXPECT_THROW(bad.get(), RangeError);
  EXPECT_EQ(manager->backend("sales").writes.size(), writes);
}

TEST_F(BoxTest, PutOnAnExistingKeySupersedesIt) {
  auto box = open();
  loop.await(box->put("k", 1));
  // Watching starts after the first put, so the events below belong to the second one alone.
  watch(*box);
  const auto superseded = box->keystore().deletedEntries();
  loop.await(box->put("k", 2));
  EXPECT_EQ(box->length(), 1u);
  EXPECT_EQ(box->keystore().deletedEntries(), superseded + 1);
  // Superseding gives a single event with the new value and none for the old entry.
  EXPECT_EQ(takeEvents(), (std::vector<BoxEvent>{{"k", 2}}));
}

TEST_F(BoxTest, DeleteWritesOnlyPresentKeys) {
  auto box = open();
  loop.await(box->put("k", 1));
  watch(*box);
  auto& backend = manager->backend("sales");
  const auto writes = backend.writes.size();

  // Deleting a key that is not there succeeds but causes neither a write nor an event.
  loop.await(box->deleteKey("absent"));
  EXPECT_EQ(backend.writes.size(), writes);
  EXPECT_TRUE(takeEvents().empty());

  // The absent key is dropped from the batch, which leaves one write holding one deletion frame.
  loop.await(box->deleteAll({"absent", "k"}));
  ASSERT_EQ(backend.writes.size(), writes + 1);
  ASSERT_EQ(backend.writes.back().size(), 1u);
  EXPECT_TRUE(backend.writes.back()[0]->deleted);
  auto seen = takeEvents();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].deleted);
  // A deletion event carries a null value, not the value that was removed.
  EXPECT_TRUE(seen[0].value.isNull());
  EXPECT_EQ(box->length(), 0u);
}

TEST_F(BoxTest, WritesShowBeforeTheyComplete) {
  auto box = open();
  auto& backend = manager->backend("sales");
  // Holds writes back until completeNextWrite is called, which makes the time between change and
  // completion observable.
  backend.deferWrites = true;
  watch(*box);
  Future<void> put = box->put("k", "new");
  EXPECT_FALSE(put.isReady());
  EXPECT_EQ(box->get("k"), Value("new"));
  EXPECT_EQ(box->length(), 1u);
  EXPECT_EQ(takeEvents(), (std::vector<BoxEvent>{{"k", "new"}}));  // delivered while the write waits
  backend.completeNextWrite();
  loop.await(put);
  EXPECT_EQ(box->keystore().pendingTransactions(), 0u);
}

TEST_F(BoxTest, FailedWriteRollsBackWhileTheNextOneCommits) {
  auto box = open();
  loop.await(box->put("k", "old"));
  auto& backend = manager->backend("sales");
  backend.deferWrites = true;
  watch(*box);

  // Three writes wait at once and are completed in the order they were started: the first and
  // third fail, the second succeeds.
  Future<void> first = box->put("k", "new");
  Future<void> second = box->put("j", "other");
  Future<std::int64_t> third = box->add("added");
  backend.completeNextWrite(std::make_exception_ptr(FileSystemError("disk full", "fake.brimlo")));
  backend.completeNextWrite();
  backend.completeNextWrite(std::make_exception_ptr(FileSystemError("disk gone", "fake.brimlo")));

  EXPECT_EQ(failureOf(first), "disk full");
  loop.await(second);
  EXPECT_EQ(failureOf(third), "disk gone");
  EXPECT_EQ(box->get("k"), Value("old"));
  EXPECT_EQ(box->get("j"), Value("other"));
  EXPECT_EQ(keysOf(*box), (std::vector<BoxKey>{"j", "k"}));
  // Three events announce the changes, then two take back the failed ones. "k" has an earlier
  // value and gets it back, while key 0 had none and is reported as deleted.
  EXPECT_EQ(takeEvents(),
            (std::vector<BoxEvent>{{"k", "new"}, {"j", "other"}, {0, "added"}, {"k", "old"}, {0, Value(), true}}));
}

// Rolling back the oldest write must not undo a later one to the same key
// that reached the disk, and rolling back the newest restores that one.
TEST_F(BoxTest, FailedWritesAroundACommittedOneLeaveTheCommittedValue) {
  auto box = open();
  loop.await(box->put("k", "stored"));
  auto& backend = manager->backend("sales");
  backend.deferWrites = true;
  watch(*box);

  // Three values are stacked on one key over the committed "stored". Only the middle write
  // succeeds, so neither its neighbours nor "stored" may be left at the end.
  Future<void> first = box->put("k", "lost 1");
  Future<void> second = box->put("k", "kept");
  Future<void> third = box->put("k", "lost 2");
  backend.completeNextWrite(std::make_exception_ptr(FileSystemError("disk full", "fake.brimlo")));
  backend.completeNextWrite();
  backend.completeNextWrite(std::make_exception_ptr(FileSystemError("disk full", "fake.brimlo")));

  EXPECT_EQ(failureOf(first), "disk full");
  loop.await(second);
  EXPECT_EQ(failureOf(third), "disk full");
  EXPECT_EQ(box->get("k"), Value("kept"));
  EXPECT_EQ(box->length(), 1u);
  EXPECT_EQ(box->keystore().pendingTransactions(), 0u);
  const auto events = takeEvents();
  // The last event alone is fixed, because it is what a listener ends up with; how many events
  // come before it is left open.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), (BoxEvent{"k", "kept"}));
}

TEST_F(BoxTest, WriteThatThrowsAtOnceCancelsOnlyItself) {
  auto box = open();
  auto& backend = manager->backend("sales");
  backend.deferWrites = true;
  Future<void> earlier = box->put("a", 1);
  // Makes the backend throw from the call itself instead of failing its future; put has to turn
  // that into a failed future.
  backend.throwOnNextWrite = std::make_exception_ptr(BrimloError("refused"));
  Future<void> refused = box->put("b", 2);
  EXPECT_TRUE(refused.hasError());
  EXPECT_FALSE(box->containsKey("b"));
  // The one still pending is the put of "a", which the refusal must leave in place.
  EXPECT_EQ(box->keystore().pendingTransactions(), 1u);
  backend.completeNextWrite();
  loop.await(earlier);
  EXPECT_EQ(box->get("a"), Value(1));
  EXPECT_EQ(failureOf(refused), "refused");
}

TEST_F(BoxTest, ReplacedRecordIsDetached) {
  auto box = open();
  auto first = std::make_shared<TestSale>("first");
  auto second = std::make_shared<TestSale>("second");
  loop.await(box->put(0, record(first)));
  EXPECT_EQ(first->box(), box);
  EXPECT_EQ(first->key(), std::optional<BoxKey>(0));

  loop.await(box->put(0, record(first)));  // the same object again stays linked
  EXPECT_EQ(first->key(), std::optional<BoxKey>(0));

  loop.await(box->put(0, record(second)));
  EXPECT_EQ(first->box(), nullptr);
  EXPECT_FALSE(first->key().has_value());
  EXPECT_EQ(second->key(), std::optional<BoxKey>(0));
  // The record has no box to ask any more, so the error arrives through the returned future.
  EXPECT_EQ(failureOf(first->deleteFromBox()), "This object is currently not in a box.");

  loop.await(second->deleteFromBox());
  EXPECT_EQ(box->length(), 0u);
  EXPECT_FALSE(second->key().has_value());
}

TEST_F(BoxTest, RecordBelongsToOneBoxAndOneKey) {
  auto sales = open("sales");
  auto other = open("archive");
  auto sale = std::make_shared<TestSale>();
  loop.await(sales->put(5, record(sale)));
  // The refusal must leave no trace: key 6 stays absent, the other box stays empty and the record
  // keeps key 5.
  EXPECT_EQ(failureOf(sales->put(6, record(sale))),
            "The same instance of an BrimloObject cannot be stored with two different keys (\"5\" and \"6\").");
  EXPECT_EQ(failureOf(other->put(5, record(sale))),
            "The same instance of an BrimloObject cannot be stored in two different boxes.");
  EXPECT_FALSE(sales->containsKey(6));
  EXPECT_EQ(other->length(), 0u);
  EXPECT_EQ(sale->key(), std::optional<BoxKey>(5));
}

// A batch is all or nothing: when one record of it is refused, the entries
// inserted before it are taken back and nothing is written.
TEST_F(BoxTest, BatchWithARefusedRecordChangesNothing) {
  auto sales = open("sales");
  auto other = open("archive");
  auto foreign = std::make_shared<TestSale>();
  loop.await(other->put(0, record(foreign)));
  loop.await(sales->put("k", "old"));
  const auto writes = manager->backend("sales").writes.size();
  watch(*sales);

  auto fresh = std::make_shared<TestSale>();
  // "k" and "f" come before the record that is refused, so the rollback has to restore a replaced
  // value and also remove a new entry.
  EXPECT_EQ(failureOf(sales->putAll({{"k", "new"}, {"f", record(fresh)}, {"x", record(foreign)}})),
            "The same instance of an BrimloObject cannot be stored in two different boxes.");
  EXPECT_EQ(sales->keys(), (std::vector<BoxKey>{"k"}));
  EXPECT_EQ(sales->get("k"), Value("old"));
  EXPECT_FALSE(fresh->key().has_value());
  EXPECT_EQ(foreign->box(), other);
  EXPECT_EQ(manager->backend("sales").writes.size(), writes);
  EXPECT_EQ(sales->keystore().pendingTransactions(), 0u);
  // Replayed by a listener, the events lead back to the content before the batch.
  std::map<std::string, Value> replayed{{"k", "old"}};
  // Events are replayed into a map instead of compared one by one, so any sequence passes as long
  // as it ends at the starting content.
  for (const auto& e : takeEvents()) {
    if (e.deleted) {
      replayed.erase(e.key.asString());
    } else {
      replayed[e.key.asString()] = e.value;
    }
  }
  EXPECT_EQ(replayed, (std::map<std::string, Value>{{"k", "old"}}));
}

TEST_F(BoxTest, InitDocumentsDirRootsTheStoreThere) {
  loop.await(root.initDocumentsDir([] { return Future<std::string>::ready("/home/me/Documents"); }));
  EXPECT_EQ(root.homePath(), std::optional<std::string>("/home/me/Documents"));
}

TEST_F(BoxTest, RollbackRelinksTheRestoredRecord) {
  auto box = open();
  auto kept = std::make_shared<TestSale>("kept");
  auto failed = std::make_shared<TestSale>("failed");
  loop.await(box->put(0, record(kept)));
  // The failing put first takes key 0 away from `kept`; the rollback must link that record again
  // and release `failed`.
  manager->backend("sales").failNextWrite = std::make_exception_ptr(FileSystemError("disk full", "x"));
  EXPECT_EQ(failureOf(box->put(0, record(failed))), "disk full");
  EXPECT_EQ(box->getAs<TestSale>(0), kept);
  EXPECT_EQ(kept->key(), std::optional<BoxKey>(0));
  EXPECT_EQ(kept->box(), box);
  EXPECT_FALSE(failed->key().has_value());
  EXPECT_EQ(failed->box(), nullptr);
}

TEST_F(BoxTest, NamesAreCaseInsensitive) {
  auto box = loop.await(root.openBox<TestSale>("Sales"));
  EXPECT_EQ(box->name(), "sales");
  EXPECT_EQ(root.box<TestSale>("SALES"), box);
  EXPECT_TRUE(root.isBoxOpen("sAlEs"));
  EXPECT_EQ(loop.await(root.openBox<TestSale>("SALES")), box);
  // Several spellings were used above, but the manager was asked once, with the name in lower
  // case.
  EXPECT_EQ(manager->opened, (std::vector<std::string>{"sales"}));
}

TEST_F(BoxTest, ConcurrentOpeningsOpenOnce) {
  Future<std::shared_ptr<BoxImpl>> a = root.openBox<TestSale>("sales");
  // Requested before the first opening is awaited, and with other capitals, so both requests must
  // end in one box and one initialisation.
  Future<std::shared_ptr<BoxImpl>> b = root.openBox<TestSale>("Sales");
  auto boxA = loop.await(a);
  auto boxB = loop.await(b);
  EXPECT_EQ(boxA, boxB);
  EXPECT_EQ(manager->opened.size(), 1u);
  EXPECT_EQ(manager->backend("sales").initializeCalls, 1);
}

TEST_F(BoxTest, FindingBoxesFailsWithExactMessages) {
  EXPECT_EQ(errorOf([&] { root.box<TestSale>("sales"); }), "Box not found. Did you forget to call Brimlo.openBox()?");
  open("sales");
  EXPECT_EQ(errorOf([&] { root.box<TestProduct>("Sales"); }),
            "The box \"sales\" is already open and of type Box<TestSale>.");
  // box() throws the type mismatch directly, while openBox() delivers the same message through its
  // future.
  EXPECT_EQ(failureOf(root.openBox<TestProduct>("sales")),
            "The box \"sales\" is already open and of type Box<TestSale>.");
}

TEST_F(BoxTest, FailedOpeningClosesTheBoxAndCanBeRetried) {
  auto& backend = manager->backend("sales");
  backend.failInitialize = std::make_exception_ptr(FileSystemError("locked", "sales.lock"));
  Future<std::shared_ptr<BoxImpl>> a = root.openBox<TestSale>("sales");
  Future<std::shared_ptr<BoxImpl>> b = root.openBox<TestSale>("sales");
  EXPECT_EQ(failureOf(a), "locked");
  EXPECT_EQ(failureOf(b), "locked");
  // Lets any work still queued after the two failures finish before the close count is read.
  loop.runUntilIdle();
  EXPECT_EQ(backend.closeCalls, 1);
  EXPECT_FALSE(root.isBoxOpen("sales"));

  backend.failInitialize = nullptr;
  auto box = open("sales");
  EXPECT_TRUE(box->isOpen());
}

TEST_F(BoxTest, MissingHomePathFailsTheOpening) {
  BrimloImpl bare;
  const char* expected = "You need to initialize Brimlo or provide a path to store the box.";
  // This root was given no home path. Asking twice shows that the failed attempt does not leave an
  // entry that would change the second answer.
  EXPECT_EQ(failureOf(bare.openBox<TestSale>("sales")), expected);
  EXPECT_EQ(failureOf(bare.openBox<TestSale>("sales")), expected);  // nothing left half-open
}

TEST_F(BoxTest, ClosedBoxRefusesEverything) {
  auto box = open();
  loop.await(box->put("k", 1));
  loop.await(box->close());
  EXPECT_FALSE(box->isOpen());
  EXPECT_FALSE(root.isBoxOpen("sales"));
  EXPECT_EQ(manager->backend("sales").closeCalls, 1);

  // Calls that return a value directly throw; those that return a future, further down, fail
  // through it. Both use the same message.
  EXPECT_EQ(errorOf([&] { box->get("k"); }), kClosed);
  EXPECT_EQ(errorOf([&] { box->length(); }), kClosed);
  EXPECT_EQ(errorOf([&] { box->keys(); }), kClosed);
  EXPECT_EQ(errorOf([&] { box->getAt(0); }), kClosed);
  EXPECT_EQ(errorOf([&] { box->forEachAfter(nullptr, 1, [](const BoxKey&, const Value&) {}); }), kClosed);
  EXPECT_EQ(errorOf([&] { box->watch(); }), kClosed);
  EXPECT_EQ(failureOf(box->put("k", 2)), kClosed);
  EXPECT_EQ(failureOf(box->add(2)), kClosed);
  EXPECT_EQ(failureOf(box->putAt(0, 2)), kClosed);
  EXPECT_EQ(failureOf(box->deleteKey("k")), kClosed);
  EXPECT_EQ(failureOf(box->compact()), kClosed);
  loop.await(box->close());  // again: nothing
  EXPECT_EQ(manager->backend("sales").closeCalls, 1);
}

// A walk in pieces: a first piece, a change of the box, then a second piece
// resumed after the last key the first one gave.
struct WalkCase {
  const char* name;
  std::vector<BoxKey> keys;  // stored with their text as value
  // The limit may be 0, in which case the first piece visits nothing and leaves no cursor.
  std::size_t firstLimit;
  std::vector<std::pair<BoxKey, Value>> puts;  // between the pieces
  std::vector<BoxKey> deletes;                 // between the pieces
  std::size_t secondLimit;
  // Expected result of the first piece; its last key is the cursor for the second.
  std::vector<BoxKey> first;
  std::vector<std::pair<BoxKey, Value>> second;
};

// Each row follows the field order of WalkCase. In "integers then texts" the first piece gives 7
// and 9; then 8 and 10 are added, and the second piece gives 10 and "a", since 8 lies before the
// cursor.
const WalkCase kWalkCases[] = {
    {"empty box", {}, 3, {}, {}, 3, {}, {}},
    {"the cursor's key deleted", {1, 2, 3, 4, 5}, 2, {}, {2}, 2, {1, 2}, {{3, "3"}, {4, "4"}}},
    {"every key after the cursor deleted", {1, 2, 3}, 1, {}, {2, 3}, 5, {1}, {}},
    {"an insert before the cursor is not visited", {0, 2, 4, 6}, 2, {{1, "new"}}, {}, 5, {0, 2}, {{4, "4"}, {6, "6"}}},
    {"an insert after the cursor is", {0, 2, 4, 6}, 2, {{3, "new"}}, {}, 2, {0, 2}, {{3, "new"}, {4, "4"}}},
    {"a replaced entry shows its new value",
     {0, 2, 4},
     1,
     {{2, "two"}, {0, "zero"}},
     {},
     5,
     {0},
     {{2, "two"}, {4, "4"}}},
    {"a limit larger than what remains", {1, 2, 3}, 2, {}, {}, 100, {1, 2}, {{3, "3"}}},
    {"nothing after the last key", {1, 2}, 2, {}, {}, 4, {1, 2}, {}},
    {"text keys, the cursor deleted",
     {"a", "b", "c", "d"},
     2,
     {{"bb", "new"}},
     {"b"},
     5,
     {"a", "b"},
     {{"bb", "new"}, {"c", "c"}, {"d", "d"}}},
    {"integers then texts", {7, 9, "a"}, 2, {{8, "new"}, {10, "new"}}, {}, 5, {7, 9}, {{10, "new"}, {"a", "a"}}},
    {"a piece of none, then from the first entry", {"x"}, 0, {{"w", "new"}}, {}, 5, {}, {{"w", "new"}, {"x", "x"}}},
};

TEST_F(BoxTest, ForEachAfterWalksInPiecesAndResumesAfterChanges) {
  int boxNumber = 0;
  for (const WalkCase& c : kWalkCases) {
    SCOPED_TRACE(c.name);
    // Each case gets a box name of its own, so no entries carry over from the case before.
    auto box = open("walk" + std::to_string(boxNumber++));
    std::vector<std::pair<BoxKey, Value>> entries;
    for (const BoxKey& key : c.keys) entries.emplace_back(key, Value(key.toString()));
    if (!entries.empty()) loop.await(box->putAll(entries));

    std::vector<BoxKey> first;
    // A null cursor starts at the first entry. The return value is the number of entries visited,
    // which can be less than the limit.
    const std::size_t firstCount =
        box->forEachAfter(nullptr, c.firstLimit, [&](const BoxKey& key, const Value&) { first.push_back(key); });
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(firstCount, first.size());

    // Puts go in before deletions, so a key listed in both would end up deleted.
    if (!c.puts.empty()) loop.await(box->putAll(c.puts));
    if (!c.deletes.empty()) loop.await(box->deleteAll(c.deletes));
    std::vector<std::pair<BoxKey, Value>> second;
    // After an empty first piece there is no last key, so the walk starts from the beginning.
    // Otherwise the cursor points into `first` and stays usable even if that key was deleted from
    // the box.
    const std::size_t secondCount =
        box->forEachAfter(first.empty() ? nullptr : &first.back(), c.secondLimit,
                          [&](const BoxKey& key, const Value& value) { second.emplace_back(key, value); });
    EXPECT_EQ(second, c.second);
    EXPECT_EQ(secondCount, second.size());
    loop.await(box->close());
  }
}

TEST_F(BoxTest, RootCloseClosesAllAndBoxesReopen) {
  auto sales = open("sales");
  auto products = loop.await(root.openBox<TestProduct>("products"));
  loop.await(root.close());
  EXPECT_FALSE(sales->isOpen());
  EXPECT_FALSE(products->isOpen());
  EXPECT_FALSE(root.isBoxOpen("sales"));
  auto again = open("sales");
  // `sales` still holds the closed box, so its address cannot be reused and the comparison is
  // meaningful.
  EXPECT_NE(again, sales);
  EXPECT_TRUE(again->isOpen());
}

TEST_F(BoxTest, OldBoxClosingLateLeavesTheNewOneRegistered) {
  auto old = open("sales");
  Future<void> closing = old->close();  // unregisters only after its events stream closed
  // Frees the name while the old box is still closing, which allows a second box to be opened
  // under it.
  root.unregisterBox("sales");
  auto fresh = open("sales");
  // When the old box finishes closing, it must not remove the entry that now belongs to `fresh`.
  loop.await(closing);
  EXPECT_TRUE(root.isBoxOpen("sales"));
  EXPECT_EQ(root.box<TestSale>("sales"), fresh);
}

// Compaction needs more than 60 deleted entries and also more than 0.15 of them per live entry. 61
// / 400 is 0.1525 and passes, 61 / 407 is about 0.1499 and does not. With no live entries the
// count alone decides.
TEST(CompactionStrategy, Thresholds) {
  struct Case {
    std::int64_t entries, deleted;
    bool compact;
  } cases[] = {
      {400, 61, true},   {407, 61, false}, {1, 60, false}, {0, 60, false}, {1000, 150, false} /* exactly 0.15 */,
      {1000, 151, true}, {0, 61, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(defaultCompactionStrategy(c.entries, c.deleted), c.compact) << c.entries << " / " << c.deleted;
  }
}

// The box file holds `live` live entries and `superseded` older frames before
// one more write of a new key.
TEST_F(BoxTest, CompactsAfterAWriteOnlyPastTheThreshold) {
  struct Case {
    std::int64_t liveAfterWrite, superseded;
    bool compacts;
  } cases[] = {{400, 61, true}, {407, 61, false}, {10, 60, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.liveAfterWrite) + " / " + std::to_string(c.superseded));
    const std::string name = "box" + std::to_string(c.liveAfterWrite) + "_" + std::to_string(c.superseded);
    auto& backend = manager->backend(name);
    // The old frames all use key 0, and the live frames start with key 0 again, so each old frame
    // is superseded. For the first case that makes 61 old frames and 399 live keys, and the put
    // below brings the live count to 400.
    for (std::int64_t n = 0; n < c.superseded; ++n) backend.stored.push_back(Frame::make(0, "old"));
    for (std::int64_t k = 0; k < c.liveAfterWrite - 1; ++k) backend.stored.push_back(Frame::make(k, "live"));
    auto box = open(name);
    ASSERT_EQ(box->keystore().deletedEntries(), c.superseded);
    loop.await(box->put("new", 1));
    EXPECT_EQ(backend.compactions.size(), c.compacts ? 1u : 0u);
    if (c.compacts) {
      EXPECT_EQ(box->keystore().deletedEntries(), 0);
      // The compaction receives the live frames including the one just written.
      EXPECT_EQ(backend.compactions[0].size(), static_cast<std::size_t>(c.liveAfterWrite));
    } else {
      EXPECT_EQ(box->keystore().deletedEntries(), c.superseded);
    }
  }
}

TEST_F(BoxTest, NoCompactionAfterAFailedWrite) {
  auto& backend = manager->backend("sales");
  // 100 superseded frames against 100 live ones are well past both limits, so the failed write is
  // the one thing that holds compaction back.
  for (std::int64_t k = 0; k < 100; ++k) backend.stored.push_back(Frame::make(k, "old"));
  for (std::int64_t k = 0; k < 100; ++k) backend.stored.push_back(Frame::make(k, "live"));
  auto box = open();
  backend.failNextWrite = std::make_exception_ptr(FileSystemError("disk full", "x"));
  EXPECT_EQ(failureOf(box->put(1, "x")), "disk full");
  EXPECT_TRUE(backend.compactions.empty());
  loop.await(box->compact());  // asked for explicitly it runs
  EXPECT_EQ(backend.compactions.size(), 1u);
}

TEST_F(BoxTest, CompactingRewritesOnlyWhenSomethingWasSuperseded) {
  auto box = open();
  auto& backend = manager->backend("sales");
  putNumberedSales(*box, 3);
  loop.await(box->compact());
  EXPECT_TRUE(backend.compactions.empty()) << "nothing superseded: the file stays as it is";

  loop.await(box->put(1, "replaced"));
  // An explicit request runs with a single superseded entry, far below the limit for automatic
  // compaction.
  loop.await(box->compact());
  EXPECT_EQ(backend.compactions.size(), 1u);
  loop.await(box->compact());
  EXPECT_EQ(backend.compactions.size(), 1u) << "the compaction left nothing superseded";
}

TEST(StorageBackendMemory, CompletesAtOnceAndRefusesCompaction) {
  ManualEventLoop loop;
  StorageBackendMemory backend;
  EXPECT_FALSE(backend.supportsCompaction());
  // Ready without the loop being run, since there is nothing to wait for.
  EXPECT_TRUE(backend.writeFrames({Frame::make(1, 1)}).isReady());
  Future<void> compaction = backend.compact({});
  ASSERT_TRUE(compaction.hasError());
  try {
    compaction.get();
    FAIL();
  } catch (const UnsupportedError& e) {
    EXPECT_STREQ(e.what(), "This operation is unsupported for memory boxes.");
  }
  EXPECT_TRUE(backend.close().isReady());
}

TEST_F(BoxTest, ListenableCallsListenersAfterEachChange) {
  auto box = open();
  BoxListenable& listenable = box->listenable();
  EXPECT_EQ(&listenable.value(), box.get());
  std::vector<std::string> calls;
  // Declared ahead of the first listener, which captures it by reference; the real id is filled in
  // before any change is dispatched.
  BoxListenable::ListenerId second = 0;
  const auto first = listenable.addListener([&] {
    calls.push_back("first");
    listenable.removeListener(second);  // removing during dispatch: not called any more
  });
  second = listenable.addListener([&] { calls.push_back("second"); });
  const auto third = listenable.addListener([&] { calls.push_back("third"); });
  loop.await(box->put("k", 1));
  // Gives the listeners their turn, since awaiting the put need not have delivered the change to
  // them.
  loop.runUntilIdle();
  // "second" was registered when the change happened but is skipped, because "first" removed it
  // earlier in the same round; "third" must still be reached.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));

  calls.clear();
  listenable.removeListener(first);
  listenable.removeListener(third);
  EXPECT_FALSE(box->watch().hasListeners());  // the last one gone: unsubscribed
  loop.await(box->put("k", 2));
  loop.runUntilIdle();
  EXPECT_TRUE(calls.empty());
}

// Keys the file format cannot hold are refused while the batch is encoded:
// the write fails, the index is rolled back and the file stays readable.
class BoxOnFiles : public ::testing::Test {
 protected:
  BoxOnFiles() { root.init(dir.path()); }
  std::shared_ptr<BoxImpl> openSales() { return loop.await(root.openBox<TestSale>("sales")); }

  ManualEventLoop loop;
  TempDir dir;
  // Declared after the directory, so it is destroyed before the directory is.
  BrimloImpl root;
};

TEST_F(BoxOnFiles, UnencodableKeyFailsTheWriteAndRollsBack) {
  auto box = openSales();
  // 4294967296 is one more than a 32-bit unsigned integer can hold. The largest value that fits,
  // 4294967295, is used below and accepted.
  Future<void> tooLarge = box->put(std::int64_t{4294967296}, "x");
  Future<void> tooLong = box->put(std::string(256, 'k'), "y");
  // Started while the two refused writes are still outstanding; their failures must not reach it.
  Future<void> fine = box->put(4294967295u, "z");
  EXPECT_THROW(loop.await(tooLarge), BrimloError);
  EXPECT_THROW(loop.await(tooLong), BrimloError);
  loop.await(fine);
  EXPECT_EQ(box->keys(), (std::vector<BoxKey>{4294967295u}));
  loop.await(root.close());

  // Replaying the file shows that the refused keys left nothing in it and that the good frame can
  // be read.
  auto reopened = openSales();
  EXPECT_EQ(reopened->keys(), (std::vector<BoxKey>{4294967295u}));
  EXPECT_EQ(reopened->get(4294967295u), Value("z"));
  loop.await(root.close());
}

// The file backend's queue decides when each write completes relative to the
// change events: writes started back to back, one of them failing, must
// complete and report in exactly this interleaving.
TEST_F(BoxOnFiles, CompletionsAndEventsKeepTheirCallOrder) {
  auto box = openSales();
  const BoxKey tooLong(std::string(256, 'k'));
  std::vector<std::string> log;
  auto subscription = box->watch().listen([&](const BoxEvent& e) {
    // The 256-character key is shortened in the log to keep the expected list readable.
    const std::string key = e.key == tooLong ? "too long" : e.key.toString();
    log.push_back("event " + key + (e.deleted ? " deleted" : " = " + e.value.toString()));
  });
  const auto logDone = [&](const std::string& what) {
    // `what` is captured by value because the callback runs after logDone has returned; the log is
    // a local of the test and can be captured by reference.
    return [&log, what](const auto& future) { log.push_back(what + (future.hasError() ? " failed" : " done")); };
  };

  // The calls are made back to back without running the loop. "returned" being first in the log
  // shows that neither events nor completions are delivered inside the calls.
  box->add("a").onComplete(logDone("add 0"));
  box->put(0, "b").onComplete(logDone("put 0"));
  box->put(tooLong, "c").onComplete(logDone("unencodable put"));
  box->add("d").onComplete(logDone("add 1"));
  box->deleteKey(0).onComplete(logDone("delete 0"));
  box->putAll({{5, "e"}, {"t", "f"}}).onComplete(logDone("putAll"));
  log.push_back("returned");
  loop.runUntilIdle();
  // Takes key 6, one after the 5 stored by putAll. Awaiting it starts a second round on an empty
  // queue, where the first write queued is the one that fails.
  loop.await(box->add("g"));
  log.push_back("second round returned");
  box->put(tooLong, "i").onComplete(logDone("second unencodable put"));
  box->add("h").onComplete(logDone("add 7"));
  loop.runUntilIdle();

  // All events of a round come before its first completion. The exception is the event that takes
  // back the refused key: it appears at that write's place in the queue, just before its failure
  // is reported.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "returned",
                     "event 0 = a",
                     "event 0 = b",
                     "event too long = c",
                     "event 1 = d",
                     "event 0 deleted",
                     "event 5 = e",
                     "event t = f",
                     "add 0 done",
                     "put 0 done",
                     "event too long deleted",
                     "unencodable put failed",
                     "add 1 done",
                     "delete 0 done",
                     "putAll done",
                     "event 6 = g",
                     "second round returned",
                     "event too long = i",
                     "event 7 = h",
                     "event too long deleted",
                     "second unencodable put failed",
                     "add 7 done",
                 }));
  // Key 0 was deleted, the refused key was rolled back twice, and the last add took 7.
  EXPECT_EQ(box->keys(), (std::vector<BoxKey>{1, 5, 6, 7, "t"}));
  loop.await(root.close());
}

// With durable writes a batch completes only at the flush it shares with the
// batches queued behind it. A batch that fails behind one still waiting for
// that flush must not take the earlier batch's place: its failure undoes its
// own change, and the earlier write stays stored.
TEST_F(BoxOnFiles, ADurableWriteFailingBehindAnotherRollsBackOnlyItself) {
  // Set before the box is opened, so that its writes are durable from the first one on.
  root.setDurable(true);
  auto box = openSales();
  const BoxKey tooLong(std::string(256, 'k'));
  std::vector<std::string> log;
  const auto logDone = [&](const std::string& what) {
    return [&log, what](const auto& future) { log.push_back(what + (future.hasError() ? " failed" : " done")); };
  };
  // The refused write sits between two good ones, so its failure is known while the first may
  // still be waiting for the flush.
  box->put(1, "stored").onComplete(logDone("put 1"));
  box->put(tooLong, "refused").onComplete(logDone("unencodable put"));
  box->put(2, "queued behind").onComplete(logDone("put 2"));
  loop.runUntilIdle();

  // The failure is reported in its turn, after the write queued ahead of it and not before.
  EXPECT_EQ(log, (std::vector<std::string>{"put 1 done", "unencodable put failed", "put 2 done"}));
  EXPECT_EQ(box->keys(), (std::vector<BoxKey>{1, 2}));
  EXPECT_EQ(box->keystore().pendingTransactions(), 0u);
  loop.await(root.close());
  // Reopening compares the file with the index: the write before the failure and the one after it
  // were both stored.
  EXPECT_EQ(openSales()->keys(), (std::vector<BoxKey>{1, 2}));
  loop.await(root.close());
}

}  // namespace
}  // namespace brimlo::testing
