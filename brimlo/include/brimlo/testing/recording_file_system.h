#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "brimlo/testing/forwarding_file_system.h"

namespace brimlo {

/// One change to the disk as a FileSystem call made it.
struct RecordedOp {
  enum class Kind {
    Empty,          ///< `path` created or emptied (opened for writing)
    Touch,          ///< `path` created if missing (opened for appending)
    Write,          ///< `bytes` written at `offset` of `path`
    Truncate,       ///< `path` cut (or extended with zeros) to `offset` bytes
    Sync,           ///< `path`'s data flushed to the disk
    Rename,         ///< `path` moved over `target`
    Remove,         ///< `path` deleted
    SyncDirectory,  ///< the directory `path` flushed
  };
  Kind kind;
  std::string path;
  std::string target;
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> bytes;
};

/// A FileSystem for tests that passes every call through to another one and
/// keeps, in call order, every call that changes the disk (reads and locks
/// are not kept). A failed call is not kept. `base` must outlive this object
/// and the files it opened.
class RecordingFileSystem : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

  const std::vector<RecordedOp>& ops() const noexcept { return ops_; }
  void record(RecordedOp op) { ops_.push_back(std::move(op)); }

  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
  void remove(const std::string& path) override;
  void renameOver(const std::string& from, const std::string& to) override;
  void syncDirectory(const std::string& path) override;

 private:
  std::vector<RecordedOp> ops_;
};

/// The files of a directory: name -> content.
using DiskImage = std::map<std::string, std::vector<std::uint8_t>>;

/// Builds the disk states a crash could leave behind a recorded run, under
/// the model of a disk that keeps the order of names (creation, renaming,
/// deletion, truncation) but may lose, or persist only in part or out of
/// order, data written to a file since that file was last flushed.
///
/// For each crash point k (the first k recorded operations happened) the
/// states are: all k operations applied; and for each write among them not
/// yet flushed at k, that write dropped, and that write cut at each 512-byte
/// boundary of the file it crosses, with the later unflushed writes to the
/// same file both kept (reordered) and dropped. Paths are reduced to their
/// last component, so the recording must touch one directory only.
class CrashStates {
 public:
  static constexpr std::uint64_t kSectorSize = 512;

  /// `initial`: the directory as it was when the recording started.
  CrashStates(DiskImage initial, std::vector<RecordedOp> ops);

  std::size_t operationCount() const noexcept { return ops_.size(); }
  /// Every state a crash after the first `crashPoint` operations can leave.
  std::vector<DiskImage> statesAt(std::size_t crashPoint) const;

 private:
  /// What happens to one write when a state is built.
  struct WriteFate {
    std::size_t op;
    std::uint64_t keepBytes;  // 0 drops it
  };
  DiskImage apply(std::size_t crashPoint, const std::vector<WriteFate>& fates) const;
  /// What became of write `op` by `crashPoint`, following its file through
  /// renames: settled (flushed, or the file emptied, removed or replaced, so
  /// no crash can change what the write left), and the later writes to it.
  struct WriteFollowUp {
    bool settled = false;
    std::vector<std::size_t> laterWrites;
  };
  WriteFollowUp followUp(std::size_t op, std::size_t crashPoint) const;

  DiskImage initial_;
  std::vector<RecordedOp> ops_;
};

}  // namespace brimlo
