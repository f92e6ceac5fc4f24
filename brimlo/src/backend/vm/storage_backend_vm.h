#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/vm/read_write_sync.h"
#include "backend/vm/stored_frames.h"
#include "brimlo/backend/storage_backend.h"
#include "brimlo/binary/binary_writer_impl.h"
#include "brimlo/io/file_system.h"
#include "brimlo/io/frame_helper.h"

namespace brimlo {

/// The file backend of a box: owns the box file and its lock file, replays
/// the box file at opening (cutting off a damaged tail), appends batches of
/// frames and rewrites the file without dead frames (compaction).
///
/// Made by BackendManager and always held by shared_ptr: queued operations
/// keep the backend alive until they have run. Every file operation after
/// initialize runs through ReadWriteSync, one at a time in call order.
/// Failures are the file system's FileSystemError, encoding errors, or
/// BrimloError; they reach the caller through the returned Future.
class StorageBackendVm final : public StorageBackend, public std::enable_shared_from_this<StorageBackendVm> {
 public:
  /// `fileSystem` must outlive the backend. Nothing is opened yet.
  StorageBackendVm(FileSystem& fileSystem, std::string path, std::string lockPath);
  ~StorageBackendVm() override;

  /// Opens the box file for reading and for appending; the write offset
  /// becomes the file's length. Completes synchronously.
  Future<void> open();

  std::string path() const override { return path_; }
  const std::string& lockPath() const noexcept { return lockPath_; }
  bool supportsCompaction() const override { return true; }

  /// Creates (or empties) the lock file and locks it without waiting, then
  /// replays the box file into `keystore`. A damaged tail is cut off with the
  /// console line "Recovering corrupted box.". Fails when called twice, when
  /// the lock is held elsewhere or when a frame cannot be decoded.
  Future<void> initialize(const TypeRegistry& registry, Keystore& keystore, bool lazy) override;
  /// Encodes the frames into one buffer and appends it with one write. On
  /// success every frame gets its offset; on failure the file is left as it
  /// was and no offset is recorded. When durable, the Future completes only
  /// once the batch has been flushed to the disk.
  Future<void> writeFrames(std::vector<FramePtr> frames) override;
  /// Durable: the box file is flushed to the disk (and, the first time and
  /// after a failed directory flush, its directory too) before a write
  /// completes, so a write reported done survives a power cut. Batches queued
  /// behind one another share one flush. A failed flush fails every batch it
  /// covered, and they are cut off the file like failed writes. Off by
  /// default: writes then complete once the bytes are handed to the system.
  void setDurable(bool durable) noexcept { durable_ = durable; }
  bool durable() const noexcept { return durable_; }
  /// Copies the stored bytes of `frames` (skipping unwritten ones) into the
  /// compaction file, flushes it to disk, moves it over the box file and
  /// gives the frames their new offsets. A request while one is scheduled
  /// completes at once; after a failure the flag stays set until reopening.
  Future<void> compact(std::vector<FramePtr> frames) override;
  /// Closes the files and deletes the lock file (only if this backend holds
  /// the lock). Safe for a backend that was never opened or initialised.
  Future<void> close() override;

  /// Where the next frame goes: the length of the box file's valid content.
  std::int64_t writeOffset() const noexcept { return writeOffset_; }
  bool compactionScheduled() const noexcept { return compactionScheduled_; }
  /// The compaction file's path: the box file's path ending in ".brimloc".
  std::string compactionPath() const;

 private:
  /// A batch written but not yet flushed, and the completion of its write.
  struct UnflushedBatch {
    std::vector<FramePtr> frames;
    std::int64_t start;
    Promise<void> flushed;
  };

  void openFiles();
  void writeFramesNow(const std::vector<FramePtr>& frames);
  void writeDurably(const std::vector<FramePtr>& frames, Promise<void> flushed);
  /// Flushes the batches written since the last flush and completes them;
  /// never throws (a failure goes to those batches).
  void flushWrittenBatches();
  /// Cuts the file back to `offset` after a failed write or flush; best
  /// effort, since the next write starts at that offset anyway.
  void cutBackTo(std::int64_t offset);
  void compactNow(std::vector<FramePtr> frames);
  void copyLiveFrames(const std::vector<StoredFrame>& sorted, File& target);
  void closeNow();
  std::string directory() const;

  FileSystem& fileSystem_;
  std::string path_;
  std::string lockPath_;
  FrameIoHelper frameHelper_;
  ReadWriteSync sync_;
  std::unique_ptr<File> readRaf_;
  std::unique_ptr<File> writeRaf_;
  std::unique_ptr<File> lockRaf_;
  bool holdsLock_ = false;
  std::int64_t writeOffset_ = 0;
  const TypeRegistry* registry_ = nullptr;
  /// Encodes the batches; replaced once its buffer has grown beyond
  /// kWriterReuseLimit.
  std::optional<BinaryWriterImpl> writer_;
  static constexpr std::size_t kWriterReuseLimit = 64 * 1024;
  bool compactionScheduled_ = false;
  bool durable_ = false;
  int queuedWrites_ = 0;  // durable writes queued and not yet started
  std::vector<UnflushedBatch> unflushed_;
  bool directorySyncOwed_ = true;  // the box file may be new
};

}  // namespace brimlo
