// Rewriting a box file without its dead frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "backend_test_support.h"
#include "box_test_support.h"
#include "brimlo/binary/binary_reader_impl.h"
#include "brimlo/brimlo_impl.h"
#include "brimlo/testing/fault_injecting_file_system.h"
#include "brimlo/testing/forwarding_file_system.h"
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

using Contents = std::vector<std::pair<std::string, std::string>>;

// Tests built on this fixture share one pattern: write a known history, cut the expected bytes out
// of the file with storedBytes before compacting, then compare the whole box file with them
// afterwards.
class CompactionTest : public BackendTest {
 protected:
  // Only tests that hand this to openWithHistory run through it. It counts calls per operation as
  // well as failing them, so a test can use it without arming a fault.
  FaultInjectingFileSystem faults{FileSystem::native()};
  std::string boxFile() const { return dir.file("sales.brimlo"); }

  /// Writes frames one by one (each key several times, some deleted) and
  /// leaves the keystore holding only the live ones, like a box does.
  testing::OpenedBackend openWithHistory(FileSystem& fs) {
    auto opened = open("sales", fs);
    // Live frames afterwards, in file order: keys 2, 4 and 5 from the third round, then the
    // rewritten 0 and 1. The other 16 of the 21 frames written are dead, including the deletion of
    // key 3.
    for (int round = 0; round < 3; ++round) {
      for (int key = 0; key < 6; ++key) {
        // The first frames are big, so the copy runs through several buffers.
        const std::size_t size = round == 0 && key < 2 ? 70000 : static_cast<std::size_t>(10 + key);
        // The fill letter tells the rounds apart: key 2 is stored as 12 times 'a', then 'b', then
        // 'c', so a copy that kept the wrong version would differ in its bytes.
        auto frame = Frame::make(BoxKey(key), Value(std::string(size, static_cast<char>('a' + round))));
        write(*opened.backend, {frame});
        opened.keystore->insert(frame, false);
      }
    }
    // Keys 0 and 1 get big new versions at the end; key 3 is deleted.
    for (int key = 0; key < 2; ++key) {
      auto frame = Frame::make(BoxKey(key), Value(std::string(70000, 'z')));
      write(*opened.backend, {frame});
      opened.keystore->insert(frame, false);
    }
    auto deletion = Frame::deletion(BoxKey(3));
    write(*opened.backend, {deletion});
    opened.keystore->insert(deletion, false);
    return opened;
  }

  /// The stored bytes of `frames`, in file order, cut from the current file.
  ByteVector storedBytes(std::vector<FramePtr> frames) {
    // The vector is taken by value, so sorting it leaves the caller's order alone.
    std::sort(frames.begin(), frames.end(), [](auto& a, auto& b) { return a->offset < b->offset; });
    // The frames' current offsets are applied to the current file, so the two must belong
    // together. Call this before a compaction for the expected bytes, and again after it to check
    // that the offsets moved along with the data. Frames that are not written yet have offset -1
    // and must not be passed.
    const ByteVector file = readFile(boxFile());
    ByteVector bytes;
    for (const auto& f : frames) {
      bytes.insert(bytes.end(), file.begin() + f->offset, file.begin() + f->offset + f->length);
    }
    return bytes;
  }

  /// Each frame, read back from the box file at its own offset, is itself.
  void expectEachFrameAtItsOffset(const std::vector<FramePtr>& frames) {
    const ByteVector file = readFile(boxFile());
    for (const FramePtr& frame : frames) {
      SCOPED_TRACE(frame->toString());
      // An offset of -1 marks a frame that was not stored. These two checks must stop the helper,
      // because the reader below is built from raw pointer arithmetic on the offset and length.
      ASSERT_GE(frame->offset, 0);
      ASSERT_LE(frame->offset + frame->length, static_cast<std::int64_t>(file.size()));
      BinaryReaderImpl reader(file.data() + frame->offset, static_cast<std::size_t>(frame->length), registry);
      const FramePtr stored = reader.readFrame(frame->offset);
      ASSERT_NE(stored, nullptr);
      // Compares the frames themselves, not the pointers.
      EXPECT_EQ(*stored, *frame);
    }
  }
};

TEST_F(CompactionTest, KeepsTheLiveFramesInFileOrderFromOffsetZero) {
  auto opened = openWithHistory(FileSystem::native());
  // These pointers refer to the frames the keystore holds, so the compaction's new offsets become
  // visible through this list too.
  const auto live = opened.keystore->frames();
  // Must be taken before compacting, which changes both the file and the offsets.
  const ByteVector expected = storedBytes(live);
  const Contents before = contents(*opened.keystore);

  loop.await(opened.backend->compact(live));

  EXPECT_EQ(readFile(boxFile()), expected);
  EXPECT_FALSE(fileExists(dir.file("sales.brimloc")));
  // The append position has to follow the smaller file; if it kept its old value, the next frame
  // would get an offset past the real end.
  EXPECT_EQ(opened.backend->writeOffset(), static_cast<std::int64_t>(expected.size()));
  std::vector<FramePtr> byOffset = live;
  std::sort(byOffset.begin(), byOffset.end(), [](auto& a, auto& b) { return a->offset < b->offset; });
  EXPECT_EQ(byOffset.front()->offset, 0);
  EXPECT_EQ(byOffset.front()->key, BoxKey(2)) << "file order, not key order: keys 0 and 1 were rewritten last";
  EXPECT_EQ(storedBytes(live), expected) << "the new offsets point at the frames";
  EXPECT_FALSE(opened.backend->compactionScheduled());

  // The box goes on appending after the compacted frames.
  const std::vector<FramePtr> next = {Frame::make(BoxKey(9), Value("after"))};
  write(*opened.backend, next);
  EXPECT_EQ(next[0]->offset, static_cast<std::int64_t>(expected.size()));
  close(opened);
  Contents after = before;
  // Key 9 is larger than the remaining keys 0, 1, 2, 4 and 5, so appending it keeps the expected
  // list in key order.
  after.emplace_back("9", "after");
  EXPECT_EQ(contents(*reopen("sales")), after);
}

TEST_F(CompactionTest, AFrameStoredWhileTheCompactionWaitsIsAppendedAfterIt) {
  auto opened = openWithHistory(FileSystem::native());
  auto live = opened.keystore->frames();
  const ByteVector compacted = storedBytes(live);
  auto pending = Frame::make(BoxKey(4), Value("newest"));
  // The list now names key 4 twice: its stored frame and the unwritten one. The compaction has to
  // copy the first and pass over the second, which has no bytes in the file to copy.
  live.push_back(pending);  // not written yet: offset -1

  // Neither future is awaited before both operations are queued, which puts the write behind the
  // compaction.
  auto compaction = opened.backend->compact(live);
  auto writing = opened.backend->writeFrames({pending});
  loop.await(writing);
  // Only the write was awaited, so a compaction that is already complete here shows that it ran
  // first.
  EXPECT_TRUE(compaction.isReady() && !compaction.hasError());

  EXPECT_EQ(pending->offset, static_cast<std::int64_t>(compacted.size()));
  expectEachFrameAtItsOffset(live);
  EXPECT_EQ(readFile(boxFile()), concat({compacted, encodeFrames(registry, {pending})}));
  close(opened);
  const auto keystore = reopen("sales");
  // Both versions of key 4 are in the file; the later one wins when the box is read back.
  EXPECT_EQ(keystore->get(BoxKey(4))->value, Value("newest"));
}

TEST_F(CompactionTest, ASecondRequestWhileOneIsScheduledReturnsAtOnce) {
  auto opened = openWithHistory(faults);
  const auto live = opened.keystore->frames();
  auto first = opened.backend->compact(live);
  // The loop has not run yet, so the flag is set by the request itself and not when the copying
  // starts.
  EXPECT_TRUE(opened.backend->compactionScheduled());
  auto second = opened.backend->compact(live);
  EXPECT_TRUE(second.isReady()) << "the second request completes at once";
  loop.await(first);
  // Drains whatever is still queued, so a second rewrite would be counted by the check below.
  loop.runUntilIdle();
  EXPECT_EQ(faults.calls(FaultOp::Rename), 1) << "the file is rewritten once";
  EXPECT_EQ(readFile(boxFile()), storedBytes(live));
  close(opened);
}

TEST_F(CompactionTest, FramesPastTheEndOfTheFileFailAndLeaveTheBoxFileAlone) {
  auto opened = openWithHistory(FileSystem::native());
  const ByteVector before = readFile(boxFile());
  auto phantom = Frame::make(BoxKey(7), Value("phantom"));
  // The range starts 10 bytes past the end, so none of its 20 bytes can be read. It also sorts
  // behind the real frames.
  phantom->offset = static_cast<std::int64_t>(before.size()) + 10;
  phantom->length = 20;
  auto live = opened.keystore->frames();
  live.push_back(phantom);

  try {
    loop.await(opened.backend->compact(live));
    FAIL() << "the compaction must fail";
  } catch (const BrimloError& e) {
    EXPECT_STREQ(e.what(), "Could not compact box: Unexpected EOF.");
  }
  EXPECT_EQ(readFile(boxFile()), before);
  EXPECT_TRUE(opened.backend->compactionScheduled()) << "a failed compaction stays scheduled";
  // Because the flag is still set, this request takes the same early return as a second request
  // during a pending compaction.
  EXPECT_TRUE(opened.backend->compact(live).isReady());

  const std::vector<FramePtr> next = {Frame::make(BoxKey(8), Value("still writable"))};
  write(*opened.backend, next);
  EXPECT_EQ(next[0]->offset, static_cast<std::int64_t>(before.size()));
  close(opened);
  EXPECT_EQ(reopen("sales")->get(BoxKey(8))->value, Value("still writable"));
}

// A compaction that fails anywhere before its file replaces the box file
// leaves the box file intact and the backend writable.
struct CompactionFault {
  // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  FaultOp op;
  // Limits the fault to paths containing this text. ".brimloc" does not occur in "sales.brimlo",
  // so appends to the box file go through.
  const char* pathPart;
};

class FailedCompactionTest : public CompactionTest, public ::testing::WithParamInterface<CompactionFault> {};

TEST_P(FailedCompactionTest, KeepsTheBoxFile) {
  auto opened = openWithHistory(faults);
  const ByteVector before = readFile(boxFile());
  const Contents live = contents(*opened.keystore);

  // Armed only after the history is written; the first matching call from here on fails.
  faults.failNth(GetParam().op, 1, GetParam().pathPart);
  EXPECT_THROW(loop.await(opened.backend->compact(opened.keystore->frames())), FileSystemError);
  EXPECT_TRUE(faults.allFired());
  EXPECT_EQ(readFile(boxFile()), before);

  const std::vector<FramePtr> next = {Frame::make(BoxKey(8), Value("after the failure"))};
  write(*opened.backend, next);
  // The append position must still be the old end of the file, since the box file was not
  // replaced.
  EXPECT_EQ(next[0]->offset, static_cast<std::int64_t>(before.size()));
  close(opened);

  ::testing::internal::CaptureStdout();
  auto keystore = reopen("sales");
  // Opening a box with a damaged tail prints a report, so empty output means the file was read to
  // its end without a repair.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  Contents expected = live;
  expected.emplace_back("8", "after the failure");
  EXPECT_EQ(contents(*keystore), expected);
  EXPECT_FALSE(fileExists(dir.file("sales.brimloc"))) << "the leftover is cleaned up at opening";
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedCompactionTest,
                         ::testing::Values(CompactionFault{"OpenCompactionFile", FaultOp::Open, ".brimloc"},
                                           CompactionFault{"WriteCompactionFile", FaultOp::Write, ".brimloc"},
                                           CompactionFault{"SyncCompactionFile", FaultOp::Sync, ".brimloc"},
                                           CompactionFault{"Rename", FaultOp::Rename, ".brimloc"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CompactionTest, AFailedDirectorySyncStillLeavesACompactedWorkingBox) {
  auto opened = openWithHistory(faults);
  const auto live = opened.keystore->frames();
  const ByteVector expected = storedBytes(live);
  // This sync comes after the rename, so unlike the faults above it strikes when the compacted
  // file is already in place. The error is still thrown, but offsets, append position and the
  // scheduled flag must describe the new file.
  faults.failNth(FaultOp::SyncDirectory);
  EXPECT_THROW(loop.await(opened.backend->compact(live)), FileSystemError);
  EXPECT_EQ(readFile(boxFile()), expected);
  EXPECT_FALSE(opened.backend->compactionScheduled());
  const std::vector<FramePtr> next = {Frame::make(BoxKey(8), Value("x"))};
  write(*opened.backend, next);
  EXPECT_EQ(next[0]->offset, static_cast<std::int64_t>(expected.size()));
  close(opened);
}

// Keeps the ranges the backend asked to be written back early, per file.
class WritebackLog final : public ForwardingFileSystem {
 public:
  using Ranges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  using ForwardingFileSystem::ForwardingFileSystem;

  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
    // Files opened under the same path add to one list. The reference stays valid while other
    // paths are opened, because inserting into a std::map does not move its elements.
    return std::make_unique<LoggedFile>(base().open(path, mode), path, ranges_[path]);
  }
  // A path that was not opened gives an empty list.
  const Ranges& rangesOf(const std::string& path) { return ranges_[path]; }

 private:
  class LoggedFile final : public ForwardingFile {
   public:
    LoggedFile(std::unique_ptr<File> inner, std::string path, Ranges& ranges)
        : ForwardingFile(std::move(inner), std::move(path)), ranges_(ranges) {}
    void startWriteback(std::uint64_t offset, std::uint64_t length) override {
      EXPECT_LE(offset + length, inner().position()) << "only bytes already written";
      ranges_.emplace_back(offset, length);
      inner().startWriteback(offset, length);
    }

   private:
    // Refers into the file system's map, so the log must outlive the files it opened.
    Ranges& ranges_;
  };
  std::map<std::string, Ranges> ranges_;
};

// A big box's compacted bytes go to the disk while the copy goes on: in
// consecutive pieces of what has been written, and the file is the same.
TEST_F(CompactionTest, ABigBoxIsWrittenBackInPiecesWhileItIsCopied) {
  WritebackLog log(FileSystem::native());
  auto opened = open("sales", log);
  // 2,000 live frames of 12 KB, each after a dead one: 24 MB kept.
  for (int key = 0; key < 2000; ++key) {
    std::vector<FramePtr> versions;
    for (char fill : {'x', static_cast<char>('a' + key % 26)}) {
      versions.push_back(Frame::make(BoxKey(key), Value(std::string(12000, fill))));
      // Inserted before the write assigns an offset; that works because the keystore and the write
      // share the same frame object. The second version supersedes the 'x' one.
      opened.keystore->insert(versions.back(), false);
    }
    write(*opened.backend, versions);
  }
  const auto live = opened.keystore->frames();
  const ByteVector expected = storedBytes(live);
  // Guards the test's premise: 2,000 values of 12,000 bytes are 24,000,000 bytes, above the
  // 20,971,520 required here, so several pieces can be expected.
  ASSERT_GT(expected.size(), std::size_t{20} << 20);

  loop.await(opened.backend->compact(live));

  EXPECT_EQ(readFile(boxFile()), expected);
  const WritebackLog::Ranges& ranges = log.rangesOf(dir.file("sales.brimloc"));
  ASSERT_GE(ranges.size(), 2u);
  // Where the next piece has to start. A gap or an overlap between two pieces fails the comparison
  // in the loop.
  std::uint64_t next = 0;
  for (const auto& [offset, length] : ranges) {
    EXPECT_EQ(offset, next) << "consecutive pieces from the start";
    EXPECT_GT(length, 0u);
    next = offset + length;
  }
  // The last bytes need not be handed over early, so the pieces may stop short of the file's end
  // but not run past it.
  EXPECT_LE(next, expected.size());
  close(opened);
}

// A store whose file calls can be made to fail.
class CompactionAfterAWrite : public ::testing::Test {
 protected:
  CompactionAfterAWrite() { root.init(dir.path()); }

  ManualEventLoop loop;
  testing::TempDir dir;
  FaultInjectingFileSystem faults{FileSystem::native()};
  // Declared after the file system it is given, so it is destroyed first.
  BrimloImpl root{faults};
};

// A compaction that a write triggers runs after that write is stored: its
// failure is the compaction's to report, never the write's.
TEST_F(CompactionAfterAWrite, AFailedDirectorySyncIsLoggedAndRetriedWhileTheWriteSucceeds) {
  auto box = loop.await(root.openBox<testing::TestSale>("sales"));
  for (int key = 0; key < 100; ++key) loop.await(box->put(key, "first"));

  faults.failNth(FaultOp::SyncDirectory);
  ::testing::internal::CaptureStderr();
  int key = 0;
  // Overwrites one key at a time until the first rename shows that a compaction ran. Afterwards
  // key is the number of overwritten entries, which the final check relies on.
  while (faults.calls(FaultOp::Rename) == 0) {
    ASSERT_LT(key, 100) << "the overwrites must trigger a compaction";
    EXPECT_NO_THROW(loop.await(box->put(key++, "second")));
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(faults.allFired());
  // The exact match also rules out a second report.
  EXPECT_EQ(log, "Could not compact box \"sales\": injected directory sync failure\n");
  EXPECT_GT(box->keystore().deletedEntries(), 0) << "left for the next write to retry";

  loop.await(box->put(key++, "second"));
  EXPECT_EQ(faults.calls(FaultOp::Rename), 2) << "the next write compacts again";
  // The failed call is counted too: one failure and one successful retry.
  EXPECT_EQ(faults.calls(FaultOp::SyncDirectory), 2);
  EXPECT_EQ(box->keystore().deletedEntries(), 0);
  loop.await(root.close());

  box = loop.await(root.openBox<testing::TestSale>("sales"));
  ASSERT_EQ(box->length(), 100u);
  for (int k = 0; k < 100; ++k) EXPECT_EQ(box->get(k), Value(k < key ? "second" : "first")) << k;
  loop.await(root.close());
}

// A write that fails while a compaction waits behind it gives its key back
// its earlier frame; the compaction must keep that frame's bytes, or the
// entry the box shows is gone from its file.
TEST_F(CompactionAfterAWrite, KeepsTheFrameThatAFailedWriteBehindItRestored) {
  auto box = loop.await(root.openBox<testing::TestSale>("sales"));
  loop.await(box->put("x", "kept"));
  for (int i = 0; i < 61; ++i) loop.await(box->put(0, i));
  // The first put of key 0 supersedes nothing, so 61 puts leave 60 dead entries, one short of what
  // triggers the compaction below.
  ASSERT_EQ(box->keystore().deletedEntries(), 60);

  // Counted from here: the first write stores "last" and the second, which fails, is "lost".
  faults.failNth(FaultOp::Write, 2);
  Future<void> compacting = box->put(0, "last");  // the 61st superseded entry
  // Started before the loop runs, so "x" already has a newer frame pending when the compaction is
  // triggered. Its stored frame, "kept", must still be copied.
  Future<void> failing = box->put("x", "lost");
  loop.await(compacting);
  EXPECT_THROW(loop.await(failing), FileSystemError);
  ASSERT_EQ(faults.calls(FaultOp::Rename), 1) << "the first write must have compacted the file";
  // This only shows the entry in memory; the same check after reopening proves that its bytes
  // survived in the compacted file.
  EXPECT_EQ(box->get("x"), Value("kept"));
  loop.await(root.close());

  box = loop.await(root.openBox<testing::TestSale>("sales"));
  EXPECT_EQ(box->get("x"), Value("kept"));
  EXPECT_EQ(box->get(0), Value("last"));
  loop.await(root.close());
}

}  // namespace
}  // namespace brimlo
