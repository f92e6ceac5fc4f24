// The file backend and its manager: where a box's files go, how frames are
// appended, and what a failed append leaves behind.

#include <gtest/gtest.h>

#include "backend_test_support.h"
#include "brimlo/testing/fault_injecting_file_system.h"
#include "brimlo/util/errors.h"

namespace brimlo {
namespace {

using testing::BackendTest;
using testing::ByteVector;
using testing::concat;
using testing::contents;
using testing::encodeFrames;
using testing::fileExists;
using testing::readFile;
using testing::writeFile;

using Contents = std::vector<std::pair<std::string, std::string>>;

class FileBackendTest : public BackendTest {
 protected:
  std::string boxFile(const std::string& name = "sales") const { return dir.file(name + ".brimlo"); }

  /// The box "sales" opened on `fs` with every write flushed to the disk.
  testing::OpenedBackend openOnlyDurable(FileSystem& fs) {
    testing::OpenedBackend opened{openOnly("sales", fs), std::make_unique<Keystore>()};
    // Switched on before initialize(), so the mode already holds for the first write a test makes.
    opened.backend->setDurable(true);
    loop.await(opened.backend->initialize(registry, *opened.keystore, false));
    return opened;
  }
};

TEST_F(FileBackendTest, MissingFilesAndDirectoryAreCreatedAndTheLockLivesWhileOpen) {
  // Neither level exists yet, so opening has to create both "docs" and "store".
  const std::string nested = dir.file("docs/store");
  const std::string separator(1, FileSystem::native().separator());
  auto opened = open("sales", FileSystem::native(), nested);
  EXPECT_EQ(opened.backend->path(), nested + separator + "sales.brimlo");
  // A new box file has no header: it starts at zero bytes, which is why the write offset below is
  // 0.
  EXPECT_EQ(readFile(nested + separator + "sales.brimlo"), ByteVector{});
  ASSERT_TRUE(fileExists(nested + separator + "sales.lock"));
  EXPECT_EQ(readFile(nested + separator + "sales.lock"), ByteVector{});
  EXPECT_EQ(opened.backend->writeOffset(), 0);

  close(opened);
  EXPECT_FALSE(fileExists(nested + separator + "sales.lock"));
  EXPECT_TRUE(fileExists(nested + separator + "sales.brimlo"));
}

TEST_F(FileBackendTest, ATrailingSeparatorNamesTheSameFiles) {
  // The directory already ends in a separator. The paths below are compared as text, so a doubled
  // separator would fail the test.
  auto opened = open("products", FileSystem::native(), dir.path() + FileSystem::native().separator());
  EXPECT_EQ(opened.backend->path(), boxFile("products"));
  EXPECT_EQ(opened.backend->lockPath(), dir.file("products.lock"));
  write(*opened.backend, {Frame::make(BoxKey(0), Value("pan"))});
  close(opened);
  EXPECT_EQ(contents(*reopen("products")), (Contents{{"0", "pan"}}));
}

TEST_F(FileBackendTest, NoDirectoryIsAnError) {
  BackendManager manager(FileSystem::native());
  // The call itself must not throw, since it stands outside the try block; the error arrives
  // through the future when it is awaited.
  auto opening = manager.open("sales", std::nullopt);
  try {
    loop.await(opening);
    FAIL() << "opening without a directory must fail";
  } catch (const BrimloError& e) {
    EXPECT_STREQ(e.what(), "You need to initialize Brimlo or provide a path to store the box.");
  }
}

// With both files present the box file wins: the .brimloc file is deleted unread into the box, so
// key 1 keeps "box file" and the box file's bytes stay unchanged.
TEST_F(FileBackendTest, AnInterruptedCompactionIsDiscarded) {
  const ByteVector frame = encodeFrames(registry, {Frame::make(BoxKey(1), Value("box file"))});
  writeFile(boxFile(), frame);
  writeFile(dir.file("sales.brimloc"), encodeFrames(registry, {Frame::make(BoxKey(1), Value("stale"))}));

  ::testing::internal::CaptureStdout();
  auto keystore = reopen("sales");
  // Restoring a compacted file prints a line, as the next test shows, so empty output means that
  // path was not taken.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(fileExists(dir.file("sales.brimloc")));
  EXPECT_EQ(contents(*keystore), (Contents{{"1", "box file"}}));
  EXPECT_EQ(readFile(boxFile()), frame);
}

// The opposite case to the test above: only the .brimloc file exists, so it holds the sole copy of
// the data and must become the box file instead of being deleted.
TEST_F(FileBackendTest, AFinishedCompactionThatWasNotMovedIsRestored) {
  const ByteVector frame = encodeFrames(registry, {Frame::make(BoxKey(1), Value("compacted"))});
  writeFile(dir.file("sales.brimloc"), frame);

  BackendManager manager(FileSystem::native());
  ::testing::internal::CaptureStdout();
  // Called directly rather than through open(), so the captured output belongs to this step alone.
  const std::string found = loop.await(manager.findBrimloFileAndCleanUp("sales", dir.path()));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Restoring compacted file.\n");
  EXPECT_EQ(found, boxFile());
  EXPECT_FALSE(fileExists(dir.file("sales.brimloc")));
  EXPECT_EQ(contents(*reopen("sales")), (Contents{{"1", "compacted"}}));
}

TEST_F(FileBackendTest, BackToBackWritesAreAppendedInCallOrder) {
  auto opened = open("sales");
  const std::vector<FramePtr> first = {Frame::make(BoxKey(0), Value("a")), Frame::make(BoxKey("k"), Value(12))};
  const std::vector<FramePtr> second = {Frame::deletion(BoxKey(0)), Frame::make(BoxKey(7), Value(true))};
  const ByteVector firstBytes = encodeFrames(registry, first);
  const ByteVector secondBytes = encodeFrames(registry, second);

  // Both writes are issued before the loop runs, so the second is queued while the first has not
  // started. Awaiting only the second then shows that the first finished before it.
  auto one = opened.backend->writeFrames(first);
  auto two = opened.backend->writeFrames(second);
  EXPECT_EQ(first[0]->offset, -1) << "the write must not run inside the call";
  loop.await(two);
  EXPECT_TRUE(one.isReady() && !one.hasError());

  EXPECT_EQ(readFile(boxFile()), concat({firstBytes, secondBytes}));
  // Running sum of the frame lengths: each frame must start where the one before it ended, across
  // the batch boundary too.
  std::int64_t expected = 0;
  for (const auto& frame : first) {
    EXPECT_EQ(frame->offset, expected);
    expected += frame->length;
  }
  EXPECT_EQ(expected, static_cast<std::int64_t>(firstBytes.size()));
  EXPECT_EQ(second[0]->offset, expected) << "the second batch starts right after the first";
  EXPECT_EQ(second[1]->offset, expected + second[0]->length);
  EXPECT_EQ(opened.backend->writeOffset(), static_cast<std::int64_t>(firstBytes.size() + secondBytes.size()));
  close(opened);
  // Replaying the file applies the deletion, so key 0 is gone. Key 7 is listed before "k" although
  // "k" was written first: the listing does not follow the order in the file.
  EXPECT_EQ(contents(*reopen("sales")), (Contents{{"7", "true"}, {"k", "12"}}));
}

// A failed append must leave the file as it was, record no offsets, and let
// the next write land where the failed one should have gone.
struct WriteFault {
  const char* name;
  // Chooses the kind of fault: true writes a prefix of the batch and then fails, false fails the
  // write outright.
  bool shortWrite;
  // Length of the prefix that reaches the file; read only when shortWrite is true.
  std::size_t bytesWritten;
};

// WithParamInterface adds the parameter to the existing fixture; TestWithParam would bring in a
// second Test base class.
class FailedWriteTest : public FileBackendTest, public ::testing::WithParamInterface<WriteFault> {};

TEST_P(FailedWriteTest, LeavesTheFileAsItWas) {
  FaultInjectingFileSystem faults(FileSystem::native());
  auto opened = open("sales", faults);
  write(*opened.backend, {Frame::make(BoxKey(0), Value("kept"))});
  const ByteVector before = readFile(boxFile());
  const std::int64_t offsetBefore = opened.backend->writeOffset();

  // Armed after "kept" has been written. Faults count matching calls from the moment they are
  // armed, so call 1 is the write of the failing batch.
  if (GetParam().shortWrite) {
    faults.shortWriteNth(1, GetParam().bytesWritten, ".brimlo");
  } else {
    faults.failNth(FaultOp::Write, 1, ".brimlo");
  }
  const std::vector<FramePtr> failed = {Frame::make(BoxKey(1), Value("lost one")),
                                        Frame::make(BoxKey(2), Value("lost two"))};
  const std::vector<FramePtr> next = {Frame::make(BoxKey(3), Value("next"))};
  auto failing = opened.backend->writeFrames(failed);
  // Queued before the failure is known, so its place in the file has to be settled only after the
  // failed write has been cleaned up.
  auto queued = opened.backend->writeFrames(next);  // waits behind the failing one
  EXPECT_THROW(loop.await(failing), FileSystemError);
  loop.await(queued);

  for (const auto& frame : failed) EXPECT_EQ(frame->offset, -1);
  // The queued batch takes the offset the failed one would have had, leaving no gap.
  EXPECT_EQ(next[0]->offset, offsetBefore);
  EXPECT_EQ(readFile(boxFile()), concat({before, encodeFrames(registry, next)}));
  close(opened);

  ::testing::internal::CaptureStdout();
  auto keystore = reopen("sales");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "no remains of the failed write";
  EXPECT_EQ(contents(*keystore), (Contents{{"0", "kept"}, {"3", "next"}}));
}

// The failed write leaves 0, 7 or 26 bytes behind before clean-up. A longer prefix matters because
// a frame that is whole would be replayed at reopening and bring back a write that was reported as
// failed.
INSTANTIATE_TEST_SUITE_P(Faults, FailedWriteTest,
                         ::testing::Values(WriteFault{"NothingWritten", false, 0}, WriteFault{"ShortWrite", true, 7},
                                           WriteFault{"FirstFrameWhole", true, 26}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileBackendTest, AWriteWhoseCleanUpAlsoFailsIsOverwrittenByTheNext) {
  FaultInjectingFileSystem faults(FileSystem::native());
  auto opened = open("sales", faults);
  // Two faults in a row: 30 bytes reach the file, and then the truncation that should remove them
  // fails as well, so they are still there when the next write starts.
  faults.shortWriteNth(1, 30, ".brimlo");
  faults.failNth(FaultOp::Truncate, 1, ".brimlo");
  const std::vector<FramePtr> failed = {Frame::make(BoxKey(1), Value(std::string(40, 'x')))};
  EXPECT_THROW(loop.await(opened.backend->writeFrames(failed)), FileSystemError);

  const std::vector<FramePtr> next = {Frame::make(BoxKey(2), Value("next"))};
  write(*opened.backend, next);
  // The write position must be back at 0 even though the file could not be shortened; otherwise
  // the new frame would land behind the remains and be unreachable in a replay from the start.
  EXPECT_EQ(next[0]->offset, 0);
  close(opened);
  ::testing::internal::CaptureStdout();
  // Reopening may print a message while it cuts off the remains; the output is captured and
  // dropped because only the resulting contents matter here.
  auto keystore = reopen("sales");
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(contents(*keystore), (Contents{{"2", "next"}}));
  EXPECT_EQ(readFile(boxFile()), encodeFrames(registry, next)) << "the remains are cut off at reopening";
}

// Durable: a write completes once it is on the disk; writes queued together
// share a flush, and a write that waits behind a compaction or a close is
// flushed before them.
TEST_F(FileBackendTest, DurableWritesQueuedTogetherShareOneFlush) {
  FaultInjectingFileSystem faults(FileSystem::native());
  auto opened = openOnlyDurable(faults);
  std::vector<Future<void>> writes;
  for (int key = 0; key < 5; ++key) writes.push_back(opened.backend->writeFrames({Frame::make(BoxKey(key), key)}));
  // Taken after queueing but before the loop runs. Flushes made during initialize() are left out,
  // and none of the five writes has run yet.
  const int syncsBefore = faults.calls(FaultOp::Sync);
  loop.runOne();
  EXPECT_FALSE(writes.front().isReady()) << "not flushed yet: the others are queued behind it";
  loop.await(whenAll(writes));
  // A difference, unlike the directory count below, which is a total since the wrapper was made.
  EXPECT_EQ(faults.calls(FaultOp::Sync) - syncsBefore, 1);
  EXPECT_EQ(faults.calls(FaultOp::SyncDirectory), 1) << "the box file may be new: its directory is flushed once";

  loop.await(opened.backend->writeFrames({Frame::make(BoxKey(9), 9)}));
  // Still measured from the first count: one flush shared by the five writes plus one for this
  // write.
  EXPECT_EQ(faults.calls(FaultOp::Sync) - syncsBefore, 2) << "a write alone gets its own flush";
  EXPECT_EQ(faults.calls(FaultOp::SyncDirectory), 1);
  close(opened);
}

TEST_F(FileBackendTest, AFailedFlushFailsEveryWriteItCoveredAndCutsThemOff) {
  FaultInjectingFileSystem faults(FileSystem::native());
  auto opened = openOnlyDurable(faults);
  // Awaited on its own, so it has its own successful flush before the fault is armed and must
  // survive the failure that follows.
  write(*opened.backend, {Frame::make(BoxKey(0), Value("kept"))});
  const ByteVector before = readFile(boxFile());

  faults.failNth(FaultOp::Sync, 1, ".brimlo");
  const std::vector<FramePtr> first = {Frame::make(BoxKey(1), Value("lost one"))};
  const std::vector<FramePtr> second = {Frame::make(BoxKey(2), Value("lost two"))};
  // Both batches are written before the flush that covers them, so its single failure has to
  // reject both futures, reset both offsets and remove both from the file.
  auto one = opened.backend->writeFrames(first);
  auto two = opened.backend->writeFrames(second);
  EXPECT_THROW(loop.await(one), FileSystemError);
  EXPECT_THROW(loop.await(two), FileSystemError);
  EXPECT_EQ(first[0]->offset, -1);
  EXPECT_EQ(second[0]->offset, -1);
  EXPECT_EQ(readFile(boxFile()), before) << "not known to be on the disk: cut off";

  const std::vector<FramePtr> next = {Frame::make(BoxKey(3), Value("next"))};
  write(*opened.backend, next);
  EXPECT_EQ(next[0]->offset, static_cast<std::int64_t>(before.size()));
  close(opened);
  EXPECT_EQ(contents(*reopen("sales")), (Contents{{"0", "kept"}, {"3", "next"}}));
}

// A record type without an adapter in the registry, so encoding a value of it fails.
class Unregistered : public Record {
 public:
  std::string typeName() const override { return "Unregistered"; }
};

TEST_F(FileBackendTest, AnEncodingFailureWritesNothing) {
  auto opened = open("sales");
  // The good frame comes first on purpose: it can be encoded, but it must not be written once the
  // second one fails. A batch goes in whole or not at all.
  const std::vector<FramePtr> batch = {Frame::make(BoxKey(0), Value("fine")),
                                       Frame::make(BoxKey(1), Value(std::make_shared<Unregistered>()))};
  EXPECT_THROW(loop.await(opened.backend->writeFrames(batch)), BrimloError);
  EXPECT_EQ(readFile(boxFile()), ByteVector{});
  EXPECT_EQ(batch[0]->offset, -1);
  EXPECT_EQ(opened.backend->writeOffset(), 0);

  const std::vector<FramePtr> next = {Frame::make(BoxKey(2), Value("next"))};
  write(*opened.backend, next);
  EXPECT_EQ(next[0]->offset, 0);
  EXPECT_EQ(readFile(boxFile()), encodeFrames(registry, next)) << "no bytes of the failed batch";
  close(opened);
}

TEST_F(FileBackendTest, InitializeRunsOnceAndCloseNeedsNoLock) {
  auto opened = open("sales");
  Keystore other;
  // Refused even with a different, empty keystore: the backend remembers that it was initialized.
  EXPECT_THROW(loop.await(opened.backend->initialize(registry, other, false)), BrimloError);
  close(opened);

  // A backend that failed before it opened its lock file still closes
  // cleanly, and leaves a lock file it does not hold alone.
  FaultInjectingFileSystem faults(FileSystem::native());
  writeFile(dir.file("sales.lock"), {});
  auto backend = openOnly("sales", faults);
  // The backend never gets hold of the lock file, so its close() must not delete it. After a
  // normal opening, close() does remove the lock file.
  faults.failNth(FaultOp::Open, 1, ".lock");
  Keystore keystore;
  EXPECT_THROW(loop.await(backend->initialize(registry, keystore, false)), FileSystemError);
  EXPECT_NO_THROW(loop.await(backend->close()));
  EXPECT_TRUE(fileExists(dir.file("sales.lock")));
}

}  // namespace
}  // namespace brimlo
