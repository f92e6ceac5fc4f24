// Call order of a backend's file work.

#include "backend/vm/read_write_sync.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace brimlo {
namespace {

class ReadWriteSyncTest : public ::testing::Test {
 protected:
  ManualEventLoop loop;
  ReadWriteSync sync;
  std::vector<std::string> log;

  // The returned task captures the fixture and logs its name only when the sync runs it, so the
  // log shows run order, not call order.
  auto record(std::string name) {
    return [this, name] { log.push_back(name); };
  }
};

TEST_F(ReadWriteSyncTest, TasksRunLaterInCallOrder) {
  auto first = sync.syncWrite(record("write 1"));
  auto second = sync.syncReadWrite(record("compact"));
  auto third = sync.syncWrite(record("write 2"));
  EXPECT_TRUE(log.empty()) << "no task may run inside the call that queues it";
  // Waiting for the last task is enough: the two queued before it must have finished by then,
  // which the next check confirms.
  loop.await(third);
  EXPECT_TRUE(first.isReady() && second.isReady());
  EXPECT_EQ(log, (std::vector<std::string>{"write 1", "compact", "write 2"}));
}

TEST_F(ReadWriteSyncTest, AFailedTaskReleasesTheNextOne) {
  // The body only throws, so without the explicit int the lambda's return type would be deduced as
  // void.
  auto failing = sync.syncWrite([]() -> int { throw std::runtime_error("disk full"); });
  auto next = sync.syncWrite([] { return 42; });
  auto closing = sync.syncReadWrite(record("close"));
  EXPECT_EQ(loop.await(next), 42);
  loop.await(closing);
  ASSERT_TRUE(failing.hasError());
  EXPECT_THROW(failing.get(), std::runtime_error);
}

TEST_F(ReadWriteSyncTest, AnAsynchronousTaskHoldsBackTheQueueUntilItCompletes) {
  Promise<std::string> slow;
  auto first = sync.syncWrite([this, &slow]() -> Future<std::string> {
    log.push_back("start slow");
    return slow.future();
  });
  auto second = sync.syncReadWrite(record("after slow"));
  // The loop is run until idle instead of awaiting the second future, which can't complete while
  // the first task's promise is unresolved.
  loop.runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"start slow"}));
  slow.resolve("done");
  loop.await(second);
  EXPECT_EQ(first.get(), "done");
  EXPECT_EQ(log, (std::vector<std::string>{"start slow", "after slow"}));
}

}  // namespace
}  // namespace brimlo
