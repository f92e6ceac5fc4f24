// The platform's file layer (POSIX, or Windows in the cross build), the
// buffered reader and writer, and the fault injecting wrapper that the
// backend tests rely on.

#include "brimlo/io/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numeric>
#include <vector>

#include "brimlo/testing/fault_injecting_file_system.h"
#include "brimlo/util/errors.h"
#include "file_test_support.h"
#include "io/buffered_file_reader.h"
#include "io/buffered_file_writer.h"

namespace brimlo {
namespace {

using testing::ByteVector;
using testing::fromUtf8;
using testing::readFile;
using testing::TempDir;
using testing::utf8;
using testing::writeFile;

// Returns n consecutive byte values from `first`: sequence(3, 60) is {60, 61, 62}. The values wrap
// after 255, so long sequences repeat every 256 bytes.
ByteVector sequence(std::size_t n, std::uint8_t first = 0) {
  ByteVector bytes(n);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

class FileSystemTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Bound to the platform's own file layer; tests that need faults wrap it in a
  // FaultInjectingFileSystem.
  FileSystem& fs = FileSystem::native();
};

TEST_F(FileSystemTest, AppendModeStartsAtTheEndAndWritesAtThePosition) {
  const std::string path = dir.file("box.brimlo");
  writeFile(path, {1, 2, 3, 4});
  auto file = fs.open(path, OpenMode::Append);
  EXPECT_EQ(file->position(), 4u);
  const std::uint8_t more[] = {5, 6};
  file->write(more, 2);
  EXPECT_EQ(file->length(), 6u);

  // Moving back lets the next write cover the remains of a failed one.
  file->setPosition(3);
  // The file holds {1, 2, 3, 4, 5, 6} and the position is 3. Writing 9 gives {1, 2, 3, 9, 5, 6}
  // and moves the position to 4; truncating to 4 then drops the old tail {5, 6}.
  const std::uint8_t over[] = {9};
  file->write(over, 1);
  file->truncate(4);
  EXPECT_EQ(file->position(), 4u) << "truncation must not move the position";
  file->close();
  EXPECT_EQ(readFile(path), (ByteVector{1, 2, 3, 9}));
}

TEST_F(FileSystemTest, AppendCreatesAndWriteEmpties) {
  const std::string path = dir.file("new.brimlo");
  fs.open(path, OpenMode::Append)->close();
  EXPECT_TRUE(fs.exists(path));
  EXPECT_EQ(fs.readAll(path).size(), 0u);

  // Gives the file some content, so that the zero length below shows Write mode emptied it.
  writeFile(path, {1, 2, 3});
  auto file = fs.open(path, OpenMode::Write);
  EXPECT_EQ(file->length(), 0u);
}

TEST_F(FileSystemTest, ReadsInFullAndStopsAtTheEnd) {
  const std::string path = dir.file("data");
  writeFile(path, sequence(100));
  auto file = fs.open(path, OpenMode::Read);
  // Larger than the file on purpose: after 60 of the 100 bytes, a request for 90 can only return
  // the remaining 40. A count below the request marks the end of the file and is not an error.
  ByteVector buffer(150);
  EXPECT_EQ(file->read(buffer.data(), 60), 60u);
  EXPECT_EQ(file->read(buffer.data() + 60, 90), 40u);
  buffer.resize(100);
  EXPECT_EQ(buffer, sequence(100));
  EXPECT_EQ(fs.readAll(path), sequence(100));
}

TEST_F(FileSystemTest, FailuresCarryThePlatformTextAndPath) {
  const std::string missing = dir.file("missing.brimlo");
  try {
    fs.open(missing, OpenMode::Read);
    FAIL() << "opening a missing file must fail";
  } catch (const FileSystemError& e) {
    EXPECT_EQ(e.path(), missing);
    // The message is built from the operation, the path and the system's text; the first two are
    // compared exactly on every platform.
    const std::string prefix = "open failed for " + missing + ": ";
    const std::string what = e.what();
    EXPECT_EQ(what.substr(0, prefix.size()), prefix);
#ifdef _WIN32
    EXPECT_EQ(e.code(), 2) << "ERROR_FILE_NOT_FOUND";
    EXPECT_GT(what.size(), prefix.size()) << "the system's text is missing";
#else
    EXPECT_EQ(e.code(), ENOENT);
    EXPECT_EQ(what.substr(prefix.size()), std::strerror(ENOENT));
#endif
  }
  // Removing or renaming a missing file is an error, so callers that don't know whether the file
  // exists have to check first.
  EXPECT_THROW(fs.remove(missing), FileSystemError);
  EXPECT_THROW(fs.renameOver(missing, dir.file("other")), FileSystemError);

  auto file = fs.open(dir.file("closed"), OpenMode::Write);
  file->close();
  file->close();  // a second close does nothing
  EXPECT_THROW(file->write("x", 1), FileSystemError);
}

TEST_F(FileSystemTest, RenameOverReplacesTheTarget) {
  // Source and target differ in length as well as content, so leftovers of the old three-byte
  // target would show.
  writeFile(dir.file("a.brimloc"), {7, 7});
  writeFile(dir.file("a.brimlo"), {1, 2, 3});
  fs.renameOver(dir.file("a.brimloc"), dir.file("a.brimlo"));
  fs.syncDirectory(dir.path());
  EXPECT_FALSE(fs.exists(dir.file("a.brimloc")));
  EXPECT_EQ(readFile(dir.file("a.brimlo")), (ByteVector{7, 7}));
}

TEST_F(FileSystemTest, CreatesNestedDirectories) {
  const std::string nested = dir.file("one/two/three");
  fs.createDirectories(nested);
  EXPECT_TRUE(fs.isDirectory(nested));
  fs.createDirectories(nested);  // already there: fine
  writeFile(dir.file("plain"), {1});
  EXPECT_FALSE(fs.isDirectory(dir.file("plain")));
  try {
    // The parent is a regular file, so the directory cannot be made. The error must carry the path
    // that was asked for, not the parent that stood in the way.
    fs.createDirectories(dir.file("plain/sub"));
    FAIL() << "a folder inside a file cannot be made";
  } catch (const FileSystemError& e) {
    EXPECT_EQ(e.path(), dir.file("plain/sub"));
#ifdef _WIN32
    EXPECT_EQ(e.code(), 3) << "ERROR_PATH_NOT_FOUND";
#else
    EXPECT_EQ(e.code(), ENOTDIR);
#endif
  }
}

// The listing names the regular files only, links followed (a broken link is
// no file); the status tells the size, the type and the time of the last
// write.
TEST_F(FileSystemTest, ListsRegularFilesAndTellsTheirStatus) {
  const auto secondsNow = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  // Taken before the files are written: the modification time must lie between this moment and the
  // check below, give or take two seconds.
  const std::int64_t before = secondsNow();
  writeFile(dir.file("sales.brimlo"), sequence(5));
  writeFile(dir.file("ñandú.lock"), {});
  fs.createDirectories(dir.file("sub"));
  // Lies one level down, so it would show up if the listing were recursive.
  writeFile(dir.file("sub/inner.brimlo"), {1});
#ifndef _WIN32
  std::filesystem::create_symlink(fromUtf8(dir.file("sales.brimlo")), fromUtf8(dir.file("link.brimlo")));
  std::filesystem::create_symlink(fromUtf8(dir.file("gone")), fromUtf8(dir.file("broken.brimlo")));
#endif
  std::vector<std::string> names = fs.listFiles(dir.path());
  std::sort(names.begin(), names.end());
#ifdef _WIN32
  EXPECT_EQ(names, (std::vector<std::string>{"sales.brimlo", "ñandú.lock"}));
#else
  // Strings compare by unsigned byte, so the name starting with "ñ" (first byte 0xC3) sorts after
  // all the ASCII names. The broken link is absent, and so is the directory "sub".
  EXPECT_EQ(names, (std::vector<std::string>{"link.brimlo", "sales.brimlo", "ñandú.lock"}));
  EXPECT_EQ(fs.status(dir.file("link.brimlo")).size, 5u);  // the target's
#endif

  const FileStatus status = fs.status(dir.file("sales.brimlo"));
  EXPECT_EQ(status.size, 5u);
  // In a POSIX mode the bits under 0170000 hold the file type and the lower bits the permissions,
  // so the type has to be masked out before it is compared.
  EXPECT_EQ(status.mode & 0170000u, 0100000u) << "a regular file";
  EXPECT_NE(status.mode & 0400u, 0u) << "readable by its owner";
  // Seconds since 1970 UTC; a file system may keep times to two seconds only.
  EXPECT_GE(status.modifiedSeconds, before - 2);
  EXPECT_LE(status.modifiedSeconds, secondsNow() + 2);
  EXPECT_EQ(fs.status(dir.file("ñandú.lock")).size, 0u);
  EXPECT_EQ(fs.status(dir.file("sub")).mode & 0170000u, 0040000u) << "a directory";

  for (const auto& call : std::vector<std::function<void()>>{[&] { fs.listFiles(dir.file("none")); },
                                                             [&] { fs.status(dir.file("none")); }}) {
    try {
      call();
      // ADD_FAILURE lets the loop go on to the second call, where FAIL would leave the test.
      ADD_FAILURE() << "a missing path has no listing and no status";
    } catch (const FileSystemError& e) {
      EXPECT_EQ(e.path(), dir.file("none"));
    }
  }
}

TEST_F(FileSystemTest, LockExcludesASecondOpenUntilClosed) {
  const std::string path = dir.file("box.lock");
  auto holder = fs.open(path, OpenMode::Write);
  holder->lockExclusiveNoWait();
  // Opening the file again succeeds; only taking the lock fails. Both handles belong to one
  // process, so the lock must be tied to the open file: a POSIX fcntl lock belongs to the process
  // and would let the second attempt through.
  auto other = fs.open(path, OpenMode::Write);
  EXPECT_THROW(other->lockExclusiveNoWait(), FileSystemError);
  holder->close();
  // The handle that was refused can take the lock once the holder has closed; it need not be
  // reopened.
  EXPECT_NO_THROW(other->lockExclusiveNoWait());
}

TEST_F(FileSystemTest, SyncFlushesWritableFilesAndFailsOnAClosedOne) {
  const std::string path = dir.file("box.brimlo");
  // The order matters for the final check: Append creates the file and writes "abc", then Write
  // empties it and writes "abc" again. The other way round the file would end as "abcabc".
  for (OpenMode mode : {OpenMode::Append, OpenMode::Write}) {
    auto file = fs.open(path, mode);
    file->write("abc", 3);
    EXPECT_NO_THROW(file->sync());
    file->close();
    EXPECT_THROW(file->sync(), FileSystemError);
  }
  EXPECT_EQ(readFile(path), (ByteVector{'a', 'b', 'c'}));
}

// Names of files and folders are UTF-8 in the engine; on disk they must be
// those characters (on Windows, UTF-16 names), whatever the system's code
// page.
TEST_F(FileSystemTest, NonAsciiNamesReachTheDiskAsTheirCharacters) {
  const std::string separator(1, fs.separator());
  // The literal is split after \x91 because a hex escape takes in every hex digit that follows:
  // the "a" of "and" would become part of the escape.
  const std::string folder = dir.file(
      "Tienda \xC3\x91"
      "and\xC3\xBA \xE2\x82\xAC");                                           // "Tienda Ñandú €"
  const std::string box = folder + separator + "caf\xC3\xA9.brimlo";         // "café.brimlo"
  const std::string moved = folder + separator + "\xCE\xB1\xCE\xB2.brimlo";  // "αβ.brimlo"
  const std::string lock = folder + separator + "a\xC3\xB1o.lock";           // "año.lock"

  fs.createDirectories(folder);
  EXPECT_TRUE(fs.isDirectory(folder));
  auto file = fs.open(box, OpenMode::Append);
  file->write("abc", 3);
  file->sync();
  file->close();
  EXPECT_TRUE(fs.exists(box));
  EXPECT_EQ(fs.readAll(box), (ByteVector{'a', 'b', 'c'}));

  auto holder = fs.open(lock, OpenMode::Write);
  holder->lockExclusiveNoWait();
  EXPECT_THROW(fs.open(lock, OpenMode::Write)->lockExclusiveNoWait(), FileSystemError);

  // The target already exists with other content, so the rename has to replace it under a
  // non-ASCII name too.
  writeFile(moved, {9});
  fs.renameOver(box, moved);
  fs.syncDirectory(folder);
  EXPECT_FALSE(fs.exists(box));
  EXPECT_EQ(fs.readAll(moved), (ByteVector{'a', 'b', 'c'}));

  std::vector<std::string> names;
  // Lists the folder with the standard library instead of fs.listFiles(), so the names are checked
  // independently of the layer under test.
  for (const auto& entry : std::filesystem::directory_iterator(fromUtf8(folder))) {
    names.push_back(utf8(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a\xC3\xB1o.lock", "\xCE\xB1\xCE\xB2.brimlo"}));
  EXPECT_EQ(utf8(fromUtf8(folder).filename()),
            "Tienda \xC3\x91"
            "and\xC3\xBA \xE2\x82\xAC");

  // The lock is released before its file is removed, as Windows can refuse to delete a file that
  // is still open.
  holder->close();
  fs.remove(lock);
  fs.remove(moved);
  EXPECT_FALSE(fs.exists(lock));
  EXPECT_FALSE(fs.exists(moved));
}

// --- BufferedFileReader ----------------------------------------------------

TEST_F(FileSystemTest, ReaderLoadsViewsAndTracksTheFileOffset) {
  const std::string path = dir.file("data");
  writeFile(path, sequence(200));
  auto file = fs.open(path, OpenMode::Read);
  BufferedFileReader reader(*file, 64);

  // The argument is the least the caller needs. The reader fills its whole 64-byte buffer and
  // returns the number of bytes available.
  EXPECT_EQ(reader.loadBytes(10), 64u);
  // The offset is that of the next unread byte for the caller, not the place up to which the file
  // has been read, which is already 64.
  EXPECT_EQ(reader.offset(), 0u);
  auto view = reader.viewBytes(10);
  EXPECT_EQ(ByteVector(view.begin(), view.end()), sequence(10));
  // Viewing the 10 bytes consumed them, so skipping 50 more leads to offset 60 and leaves 4 of the
  // 64 buffered bytes unread.
  reader.skip(50);
  EXPECT_EQ(reader.offset(), 60u);

  // Four unread bytes move to the front and the rest of the buffer is filled.
  EXPECT_EQ(reader.loadBytes(20), 64u);
  EXPECT_EQ(reader.offset(), 60u);
  view = reader.viewBytes(20);
  EXPECT_EQ(ByteVector(view.begin(), view.end()), sequence(20, 60));
  // Viewing never reads from the file: after the last view only 44 bytes are buffered, so a
  // request for 100 throws although the file has more.
  EXPECT_THROW(reader.viewBytes(100), RangeError);

  // At the end of the file fewer bytes than asked come back.
  reader.skip(reader.availableBytes());
  EXPECT_EQ(reader.loadBytes(64), 64u);
  reader.skip(64);
  // The skips led from 80 over 44 bytes to 124 and then over 64 to 188, so 12 of the file's 200
  // bytes are left.
  EXPECT_EQ(reader.loadBytes(64), 12u);
  EXPECT_EQ(reader.offset(), 188u);
}

TEST_F(FileSystemTest, ReaderGrowsItsBufferForALongRequest) {
  const std::string path = dir.file("big");
  ByteVector bytes(150000);
  // The step of 7 wraps within a byte, so the pattern repeats only every 256 bytes and data
  // shifted by a few places does not match.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  writeFile(path, bytes);
  auto file = fs.open(path, OpenMode::Read);
  BufferedFileReader reader(*file);
  EXPECT_EQ(reader.bufferSize(), 64000u);
  reader.loadBytes(1);
  reader.skip(10);
  // More than the default buffer can hold. The unread bytes from the first load must be kept while
  // the buffer grows to exactly the requested size, as the comparison from byte 10 onwards
  // verifies.
  EXPECT_EQ(reader.loadBytes(100000), 100000u);
  EXPECT_EQ(reader.bufferSize(), 100000u);
  auto view = reader.viewBytes(100000);
  EXPECT_TRUE(std::equal(view.begin(), view.end(), bytes.begin() + 10));
  EXPECT_EQ(reader.offset(), 100010u);
}

// --- BufferedFileWriter and fault injection ---------------------------------

TEST_F(FileSystemTest, WriterFlushesOnceTheLimitIsReached) {
  // No fault is armed here; the wrapper only counts the writes that reach the file.
  FaultInjectingFileSystem faults(fs);
  const std::string path = dir.file("out");
  auto file = faults.open(path, OpenMode::Write);
  BufferedFileWriter writer(*file);

  const ByteVector piece = sequence(16000);
  // Three pieces make 48000 bytes, still below the limit of 64000, so nothing has been written
  // yet.
  for (int i = 0; i < 3; ++i) writer.write(piece);
  EXPECT_EQ(faults.calls(FaultOp::Write), 0);
  writer.write(piece);  // 64000 pending: one write
  EXPECT_EQ(faults.calls(FaultOp::Write), 1);
  EXPECT_EQ(writer.pendingBytes(), 0u);
  writer.write(sequence(5));
  writer.flush();
  writer.flush();  // nothing pending: no write
  EXPECT_EQ(faults.calls(FaultOp::Write), 2);
  file->close();
  EXPECT_EQ(readFile(path).size(), 64005u);
}

TEST_F(FileSystemTest, InjectedFaultsFireOnTheChosenCallOnly) {
  FaultInjectingFileSystem faults(fs);
  // Each fault counts only the calls whose path matches its suffix, so the write to "a.other" in
  // between does not bring this one closer to firing.
  faults.failNth(FaultOp::Write, 2, ".brimlo");
  faults.shortWriteNth(1, 3, ".other");

  auto box = faults.open(dir.file("a.brimlo"), OpenMode::Write);
  auto other = faults.open(dir.file("a.other"), OpenMode::Write);
  const ByteVector bytes = sequence(8);
  box->write(bytes.data(), 8);
  EXPECT_THROW(other->write(bytes.data(), 8), FileSystemError);
  EXPECT_THROW(box->write(bytes.data(), 8), FileSystemError);
  // A fault fires once: after the failed second write the third goes through, so the file ends up
  // with two writes of 8 bytes.
  box->write(bytes.data(), 8);
  EXPECT_TRUE(faults.allFired());
  box->close();
  other->close();
  EXPECT_EQ(readFile(dir.file("a.brimlo")).size(), 16u);
  EXPECT_EQ(readFile(dir.file("a.other")), sequence(3)) << "a short write leaves a prefix behind";

  // Without a number or suffix the fault hits the next call of that kind, whatever its path. New
  // faults can be armed after the earlier ones have fired.
  faults.failNth(FaultOp::Rename);
  EXPECT_THROW(faults.renameOver(dir.file("a.other"), dir.file("b")), FileSystemError);
  faults.failNth(FaultOp::Open);
  EXPECT_THROW(faults.open(dir.file("a.other"), OpenMode::Read), FileSystemError);
}

}  // namespace
}  // namespace brimlo
