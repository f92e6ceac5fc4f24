#include "backend/vm/storage_backend_vm.h"

#include <exception>
#include <iostream>

#include "brimlo/binary/binary_writer_impl.h"
#include "brimlo/box/keystore.h"
#include "brimlo/util/errors.h"
#include "io/buffered_file_reader.h"
#include "io/buffered_file_writer.h"

namespace brimlo {
namespace {

constexpr const char* kUnexpectedEof = "Could not compact box: Unexpected EOF.";
constexpr const char* kBoxExtension = ".brimlo";
// The compacted file's bytes go to the disk while the copy goes on, this many
// at a time, so that the flush before the move has only the last ones left.
constexpr std::uint64_t kWritebackStep = std::uint64_t{8} << 20;

/// Closes `file` (if open) and forgets it; the first failure is kept in
/// `error` instead of being thrown, so the next file still gets closed.
void closeQuietly(std::unique_ptr<File>& file, std::exception_ptr& error) {
  if (!file) return;
  try {
    file->close();
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  file.reset();
}

}  // namespace

StorageBackendVm::StorageBackendVm(FileSystem& fileSystem, std::string path, std::string lockPath)
    : fileSystem_(fileSystem), path_(std::move(path)), lockPath_(std::move(lockPath)), frameHelper_(fileSystem) {}

StorageBackendVm::~StorageBackendVm() = default;

std::string StorageBackendVm::compactionPath() const {
  const std::size_t at = path_.rfind(kBoxExtension);
  if (at == std::string::npos) return path_ + ".brimloc";
  return path_.substr(0, at) + ".brimloc" + path_.substr(at + std::char_traits<char>::length(kBoxExtension));
}

std::string StorageBackendVm::directory() const {
  const std::size_t at = path_.rfind(fileSystem_.separator());
  if (at == std::string::npos) return ".";
  return at == 0 ? path_.substr(0, 1) : path_.substr(0, at);
}

void StorageBackendVm::openFiles() {
  readRaf_ = fileSystem_.open(path_, OpenMode::Read);
  writeRaf_ = fileSystem_.open(path_, OpenMode::Append);
  writeOffset_ = static_cast<std::int64_t>(writeRaf_->length());
}

Future<void> StorageBackendVm::open() {
  openFiles();
  co_return;
}

Future<void> StorageBackendVm::initialize(const TypeRegistry& registry, Keystore& keystore, bool /*lazy*/) {
  if (registry_) throw BrimloError("The backend has already been initialized.");
  registry_ = &registry;

  lockRaf_ = fileSystem_.open(lockPath_, OpenMode::Write);
  lockRaf_->lockExclusiveNoWait();
  holdsLock_ = true;

  const std::int64_t stop = frameHelper_.framesFromFile(path_, keystore, registry);
  if (stop != -1) {
    std::cout << "Recovering corrupted box." << std::endl;
    writeRaf_->truncate(static_cast<std::uint64_t>(stop));
    writeRaf_->setPosition(static_cast<std::uint64_t>(stop));
    writeOffset_ = stop;
  }
  co_return;
}

Future<void> StorageBackendVm::writeFrames(std::vector<FramePtr> frames) {
  if (!durable_) {
    return sync_.syncWrite([self = shared_from_this(), frames = std::move(frames)] { self->writeFramesNow(frames); });
  }
  Promise<void> flushed;
  ++queuedWrites_;
  sync_.syncWrite(
      [self = shared_from_this(), frames = std::move(frames), flushed] { self->writeDurably(frames, flushed); });
  return flushed.future();
}

void StorageBackendVm::writeDurably(const std::vector<FramePtr>& frames, Promise<void> flushed) {
  --queuedWrites_;
  const std::int64_t start = writeOffset_;
  try {
    writeFramesNow(frames);
  } catch (...) {
    // The batches written before this one wait for a flush that the writes
    // queued behind would share; they must complete first all the same, for
    // the box undoes the oldest pending write when a write fails.
    const std::exception_ptr failure = std::current_exception();
    flushWrittenBatches();
    flushed.reject(failure);
    return;
  }
  unflushed_.push_back(UnflushedBatch{frames, start, std::move(flushed)});
  // Writes queued behind this one join its flush; the last of them flushes.
  // Compaction and closing flush whatever is left before they start.
  if (queuedWrites_ == 0) flushWrittenBatches();
}

void StorageBackendVm::flushWrittenBatches() {
  if (unflushed_.empty()) return;
  std::vector<UnflushedBatch> batches = std::exchange(unflushed_, {});
  try {
    writeRaf_->sync();
    if (directorySyncOwed_) {
      fileSystem_.syncDirectory(directory());
      directorySyncOwed_ = false;
    }
  } catch (...) {
    // Whether the bytes reached the disk is unknown, so the batches are
    // reported failed; cutting them off keeps a reopening from replaying a
    // write that was reported failed.
    const std::exception_ptr failure = std::current_exception();
    cutBackTo(batches.front().start);
    for (UnflushedBatch& batch : batches) {
      for (const FramePtr& frame : batch.frames) frame->offset = -1;
      batch.flushed.reject(failure);
    }
    return;
  }
  for (UnflushedBatch& batch : batches) batch.flushed.resolve();
}

void StorageBackendVm::cutBackTo(std::int64_t offset) {
  writeOffset_ = offset;
  try {
    writeRaf_->truncate(static_cast<std::uint64_t>(offset));
  } catch (...) {
    // The next write overwrites the remains from the same offset anyway.
  }
  try {
    writeRaf_->setPosition(static_cast<std::uint64_t>(offset));
  } catch (...) {
  }
}

void StorageBackendVm::writeFramesNow(const std::vector<FramePtr>& frames) {
  if (!writeRaf_) throw BrimloError("Box has already been closed.");
  // One writer and its buffer serve batch after batch (a fresh buffer per
  // record costs more than encoding it); only a buffer that an unusually big
  // batch has grown is given back.
  if (!writer_ || writer_->capacity() > kWriterReuseLimit) {
    writer_.emplace(*registry_);
  } else {
    writer_->clear();
  }
  try {
    for (const FramePtr& frame : frames) frame->length = writer_->writeFrame(*frame);
  } catch (...) {
    writer_.reset();  // it may hold half a value; start over with a clean one
    throw;
  }
  const auto bytes = writer_->toBytes();

  try {
    writeRaf_->write(bytes.data(), bytes.size());
  } catch (...) {
    // The write may have left part of the batch behind the valid content.
    // Cut it off, so that no piece of a batch that failed can ever be
    // replayed, and write the next batch where this one should have gone.
    // The caller gets the write's own error either way.
    cutBackTo(writeOffset_);
    throw;
  }

  for (const FramePtr& frame : frames) {
    frame->offset = writeOffset_;
    writeOffset_ += frame->length;
  }
}

Future<void> StorageBackendVm::compact(std::vector<FramePtr> frames) {
  if (compactionScheduled_) return Future<void>::ready();
  compactionScheduled_ = true;
  return sync_.syncReadWrite(
      [self = shared_from_this(), frames = std::move(frames)]() mutable { self->compactNow(std::move(frames)); });
}

void StorageBackendVm::compactNow(std::vector<FramePtr> frames) {
  if (!readRaf_ || !writeRaf_) throw BrimloError("Box has already been closed.");
  flushWrittenBatches();
  // Frames not written yet (offset -1) are neither copied nor moved: they
  // are appended after the compacted frames when their write runs.
  const std::vector<StoredFrame> stored = storedFramesInFileOrder(frames);

  const std::string target = compactionPath();
  {
    std::unique_ptr<File> compacted = fileSystem_.open(target, OpenMode::Write);
    try {
      copyLiveFrames(stored, *compacted);
      // The compacted file must be on the disk before it replaces the box
      // file, or a crash right after the move could leave an empty box.
      compacted->sync();
    } catch (...) {
      std::exception_ptr ignored;
      closeQuietly(compacted, ignored);
      throw;
    }
    compacted->close();
  }

  // Until the move has happened the box file is untouched: whatever fails
  // here, the backend goes on with it.
  auto keepBoxFile = [this] {
    try {
      openFiles();
    } catch (...) {
    }
  };
  std::exception_ptr closeError;
  closeQuietly(readRaf_, closeError);
  closeQuietly(writeRaf_, closeError);
  if (closeError) {
    keepBoxFile();
    std::rethrow_exception(closeError);
  }
  try {
    fileSystem_.renameOver(target, path_);
  } catch (...) {
    keepBoxFile();
    throw;
  }
  openFiles();

  std::int64_t offset = 0;
  for (const StoredFrame& entry : stored) {
    entry.frame->offset = offset;
    offset += entry.length;
  }
  compactionScheduled_ = false;

  // A failure here leaves a finished compaction whose move may not be on the
  // disk yet; a durable box retries at its next flush.
  directorySyncOwed_ = true;
  fileSystem_.syncDirectory(directory());
  directorySyncOwed_ = false;
}

void StorageBackendVm::copyLiveFrames(const std::vector<StoredFrame>& sorted, File& target) {
  readRaf_->setPosition(0);
  // The file layer's own 64,000-byte buffers: larger ones save a few tens of
  // milliseconds on a quarter-gigabyte box (bench/README.md), not worth a
  // second buffer size beside the one the format's helpers keep.
  BufferedFileReader reader(*readRaf_);
  BufferedFileWriter writer(target);

  std::uint64_t handedToDisk = 0;
  auto require = [&reader](std::size_t n) {
    if (reader.availableBytes() < n && reader.loadBytes(n) < n) throw BrimloError(kUnexpectedEof);
  };
  for (const StoredFrame& frame : sorted) {
    const auto gap = frame.offset - static_cast<std::int64_t>(reader.offset());
    if (gap < 0) throw BrimloError("Could not compact box: overlapping frames.");
    if (gap > 0) {
      require(static_cast<std::size_t>(gap));
      reader.skip(static_cast<std::size_t>(gap));
    }
    const auto length = static_cast<std::size_t>(frame.length);
    require(length);
    writer.write(reader.viewBytes(length));
    if (writer.writtenBytes() - handedToDisk >= kWritebackStep) {
      target.startWriteback(handedToDisk, writer.writtenBytes() - handedToDisk);
      handedToDisk = writer.writtenBytes();
    }
  }
  writer.flush();
}

Future<void> StorageBackendVm::close() {
  return sync_.syncReadWrite([self = shared_from_this()] { self->closeNow(); });
}

void StorageBackendVm::closeNow() {
  if (writeRaf_) flushWrittenBatches();
  std::exception_ptr error;
  closeQuietly(readRaf_, error);
  closeQuietly(writeRaf_, error);
  closeQuietly(lockRaf_, error);
  // A backend that never got the lock must leave the lock file alone: it
  // belongs to the process that holds the box open.
  if (holdsLock_) {
    holdsLock_ = false;
    try {
      fileSystem_.remove(lockPath_);
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace brimlo
