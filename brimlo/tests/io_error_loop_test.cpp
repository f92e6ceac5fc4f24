// Fails every file operation of each box operation in turn, one per run: the
// failure reaches the caller, the box shows the state from before or from
// after the operation (its events agree), it keeps working, and its files
// give back exactly what the box held.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <vector>

#include "brimlo/testing/fault_injecting_file_system.h"
#include "durability_test_support.h"
#include "file_test_support.h"

namespace brimlo {
namespace {

using testing::BoxContents;
using testing::ByteVector;
using testing::TempDir;

/// Box file contents made once: `count` entries "v<k>" under 0..count-1,
/// then `superseded` of them overwritten with "w<k>", and a text key.
ByteVector boxFileWith(int count, int superseded) {
  TempDir dir;
  ManualEventLoop loop;
  BrimloImpl root;
  root.init(dir.path());
  auto box = loop.await(root.openBox<testing::TestSale>("sales"));
  for (int key = 0; key < count; ++key) box->put(key, "v" + std::to_string(key));
  for (int key = 0; key < superseded; ++key) box->put(key, "w" + std::to_string(key));
  loop.await(box->put("text", "a text key"));
  loop.await(root.close());
  return testing::readFile(dir.file("sales.brimlo"));
}

const ByteVector& smallBoxFile() {
  static const ByteVector bytes = boxFileWith(10, 3);
  return bytes;
}

/// 61 superseded entries of 101 make the default strategy compact, so one
/// more overwrite on this file triggers a compaction.
const ByteVector& boxFileOneWriteFromCompaction() {
  static const ByteVector bytes = boxFileWith(100, 60);
  return bytes;
}

/// One run: a store directory holding a prepared box file, a root on a file
/// system that fails on demand, and the box (opened unless the workload
/// opens it).
struct Session {
  Session(const ByteVector& boxFile, bool durable, bool openBox) {
    testing::writeFile(dir.file("sales.brimlo"), boxFile);
    root.setDurable(durable);
    root.init(dir.path());
    if (openBox) box = loop.await(root.openBox<testing::TestSale>("sales"));
  }
  Future<void> open() {
    return [](Session& s) -> Future<void> { s.box = co_await s.root.openBox<testing::TestSale>("sales"); }(*this);
  }

  ManualEventLoop loop;
  TempDir dir;
  FaultInjectingFileSystem faults{FileSystem::native()};
  BrimloImpl root{faults};
  std::shared_ptr<BoxImpl> box;
};

template <class T>
Future<void> completion(Future<T> future) {
  co_await future;
}

struct Workload {
  const char* name;
  const ByteVector& (*boxFile)();
  bool opensTheBox;  // the workload opens the box itself
  std::function<Future<void>(Session&)> run;
  /// A compaction it triggers may fail without failing it (logged instead).
  bool triggersCompaction = false;
};

ByteVector withDamagedTail(const ByteVector& file) {
  ByteVector damaged = file;
  damaged.insert(damaged.end(), {0x40, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00});
  return damaged;
}

const ByteVector& smallBoxFileWithDamagedTail() {
  static const ByteVector bytes = withDamagedTail(smallBoxFile());
  return bytes;
}

std::vector<Workload> workloads() {
  return {
      {"OpenWithTailRecovery", smallBoxFileWithDamagedTail, true, [](Session& s) { return s.open(); }},
      {"Add", smallBoxFile, false, [](Session& s) { return completion(s.box->add("added")); }},
      {"Put", smallBoxFile, false, [](Session& s) { return s.box->put(3, "changed"); }},
      {"PutAll", smallBoxFile, false,
       [](Session& s) {
         return s.box->putAll({{20, "twenty"}, {"other", std::string(300, 'o')}, {2, "two"}});
       }},
      {"PutAt", smallBoxFile, false, [](Session& s) { return s.box->putAt(1, "at one"); }},
      {"Delete", smallBoxFile, false, [](Session& s) { return s.box->deleteKey(4); }},
      {"WriteTriggeringCompaction", boxFileOneWriteFromCompaction, false,
       [](Session& s) { return s.box->put(60, "w60"); }, true},
      {"Compact", smallBoxFile, false, [](Session& s) { return s.box->compact(); }},
      {"Close", smallBoxFile, false, [](Session& s) { return s.box->close(); }},
      {"Reopen", smallBoxFile, false,
       [](Session& s) {
         return [](Session& s) -> Future<void> {
           co_await s.box->close();
           co_await s.open();
         }(s);
       }},
  };
}

/// A fault to inject: the nth call of an operation fails (or, for a short
/// write, writes a few bytes and then fails).
struct Fault {
  const char* name;
  FaultOp op;
  bool shortWrite = false;
};

const Fault kFaults[] = {
    {"open", FaultOp::Open},
    {"read", FaultOp::Read},
    {"write", FaultOp::Write},
    {"short write", FaultOp::Write, true},
    {"sync", FaultOp::Sync},
    {"truncate", FaultOp::Truncate},
    {"rename", FaultOp::Rename},
    {"remove", FaultOp::Remove},
    {"directory sync", FaultOp::SyncDirectory},
    {"lock", FaultOp::Lock},
    {"close", FaultOp::Close},
};

BoxContents applyEvents(BoxContents contents, const std::vector<BoxEvent>& events) {
  for (const BoxEvent& event : events) {
    if (event.deleted) {
      contents.erase(event.key.toString());
    } else {
      contents[event.key.toString()] = event.value.toString();
    }
  }
  return contents;
}

struct Outcome {
  std::optional<std::string> error;  // the error the caller got
  std::string log;                   // what the engine wrote on the error stream
};

Outcome runCapturing(Session& s, const Workload& workload) {
  Outcome outcome;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  try {
    s.loop.await(workload.run(s));
  } catch (const std::exception& e) {
    outcome.error = e.what();
  }
  s.loop.runUntilIdle();
  outcome.log = ::testing::internal::GetCapturedStderr();
  ::testing::internal::GetCapturedStdout();
  return outcome;
}

class IoErrorLoopTest : public ::testing::TestWithParam<bool> {
 protected:
  bool durable() const { return GetParam(); }

  /// Runs the workload without faults: its file operations per kind and the
  /// contents before and after it.
  struct Reference {
    std::map<FaultOp, int> calls;
    BoxContents before;
    BoxContents after;
  };
  Reference reference(const Workload& workload) {
    Session s(workload.boxFile(), durable(), !workload.opensTheBox);
    Reference ref;
    ref.before = s.box ? testing::contentsOf(*s.box) : BoxContents{};
    std::map<FaultOp, int> startCalls;
    for (const Fault& fault : kFaults) startCalls[fault.op] = s.faults.calls(fault.op);
    const Outcome outcome = runCapturing(s, workload);
    EXPECT_FALSE(outcome.error) << *outcome.error;
    for (const Fault& fault : kFaults) ref.calls[fault.op] = s.faults.calls(fault.op) - startCalls[fault.op];
    const bool open = s.box && s.box->isOpen();
    if (open) ref.after = testing::contentsOf(*s.box);
    s.loop.await(s.root.close());
    ::testing::internal::CaptureStdout();
    const BoxContents stored = testing::readBox(s.dir.path());
    ::testing::internal::GetCapturedStdout();
    if (open) {
      EXPECT_EQ(stored, ref.after);
    } else {
      ref.after = stored;
    }
    return ref;
  }

  /// One run with the `nth` call of `fault` failing; checks everything the
  /// caller and the disk may be held to.
  void runFailing(const Workload& workload, const Reference& ref, const Fault& fault, int nth) {
    SCOPED_TRACE(std::string(fault.name) + " #" + std::to_string(nth));
    Session s(workload.boxFile(), durable(), !workload.opensTheBox);
    std::vector<BoxEvent> events;
    std::optional<EventStream<BoxEvent>::Subscription> subscription;
    if (s.box) subscription = s.box->watch().listen([&](const BoxEvent& e) { events.push_back(e); });
    if (fault.shortWrite) {
      s.faults.shortWriteNth(nth, 3);
    } else {
      s.faults.failNth(fault.op, nth);
    }

    const Outcome outcome = runCapturing(s, workload);
    ASSERT_TRUE(s.faults.allFired()) << "the reference run counted this call";
    const bool open = s.box && s.box->isOpen();
    BoxContents shown = ref.before;
    if (open) shown = testing::contentsOf(*s.box);

    if (outcome.error) {
      if (workload.opensTheBox) {
        EXPECT_FALSE(s.root.isBoxOpen("sales")) << "a failed opening leaves no box";
      } else if (open) {
        EXPECT_EQ(shown, ref.before) << "failed: the box shows the state from before";
      }
    } else {
      // Only a compaction after a stored write may fail without failing
      // the write; it says so on the error stream.
      ASSERT_TRUE(workload.triggersCompaction) << "the failure did not reach the caller";
      EXPECT_TRUE(outcome.log.starts_with("Could not compact box \"sales\": injected")) << outcome.log;
      EXPECT_EQ(shown, ref.after) << "succeeded: the box shows the state from after";
    }
    if (open) {
      EXPECT_EQ(applyEvents(ref.before, events), shown) << "the events tell the box's changes";
    }

    // The box goes on working where it still can, and its files give back
    // exactly what it shows.
    s.faults.clear();
    if (open) {
      try {
        s.loop.await(s.box->put("marker", "after the fault"));
      } catch (const std::exception&) {
      }
      shown = testing::contentsOf(*s.box);
    }
    subscription.reset();
    try {
      s.loop.await(s.root.close());
    } catch (const std::exception& e) {
      ADD_FAILURE() << "closing after the fault: " << e.what();
    }
    s.loop.runUntilIdle();
    BoxContents reopened;
    ::testing::internal::CaptureStdout();
    EXPECT_NO_THROW(reopened = testing::readBox(s.dir.path()));
    ::testing::internal::GetCapturedStdout();
    if (open) {
      EXPECT_EQ(reopened, shown) << "the files hold what the box showed";
    } else {
      EXPECT_TRUE(reopened == ref.before || reopened == ref.after) << "the files hold the state before or after";
    }
  }
};

TEST_P(IoErrorLoopTest, EveryFailedFileOperationIsReportedAndLosesNothing) {
  int total = 0;
  for (const Workload& workload : workloads()) {
    SCOPED_TRACE(workload.name);
    const Reference ref = reference(workload);
    int injected = 0;
    for (const Fault& fault : kFaults) {
      for (int nth = 1; nth <= ref.calls.at(fault.op); ++nth) {
        runFailing(workload, ref, fault, nth);
        ++injected;
      }
    }
    std::cout << "I/O-error loop (" << (durable() ? "durable" : "default") << ") " << workload.name << ": " << injected
              << " faults injected" << std::endl;
    EXPECT_GT(injected, 0);
    total += injected;
  }
  std::cout << "I/O-error loop (" << (durable() ? "durable" : "default") << "): " << total << " faults injected"
            << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Modes, IoErrorLoopTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Durable" : "Default"; });

}  // namespace
}  // namespace brimlo
