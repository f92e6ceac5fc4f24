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

/// Builds the disk states a crash could leave behind a recorded run.
///
/// Data: any write to a file since that file was last flushed may be lost,
/// or persisted only in part or out of order. For each such write the states
/// have that write dropped, and cut at each 512-byte boundary of the file it
/// crosses, with the later unflushed writes to the same file both kept
/// (reordered) and dropped.
///
/// Names: a directory change (a file created, renamed or deleted) that no
/// directory flush has followed may be lost, and such changes may reach the
/// disk in any order, except that the changes to one name keep theirs (and a
/// rename is atomic). For those the states have every admissible subset of
/// them persisted, the file data as written. Files are followed as the
/// system does, by the file itself rather than its name: data written after
/// a rename that was lost is found under the old name.
///
/// For each crash point k (the first k recorded operations happened) the
/// states also include all k operations applied. Paths are reduced to their
/// last component, so the recording must touch one directory only.
class CrashStates {
 public:
  static constexpr std::uint64_t kSectorSize = 512;
  /// Up to this many unflushed directory changes, every admissible subset is
  /// built; beyond it, each change dropped alone and each run of the last
  /// ones dropped.
  static constexpr std::size_t kMaxSubsetChanges = 10;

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
  /// One recorded operation as the disk sees it: on which file (numbered in
  /// order of creation; -1 for none) and whether it changes names.
  struct Resolved {
    int file = -1;
    int replaced = -1;  ///< a rename's target file before it, or -1
    bool changesNames = false;
  };
  DiskImage apply(std::size_t crashPoint, const std::vector<WriteFate>& fates,
                  const std::vector<std::size_t>& lostNameChanges = {}) const;
  /// What became of write `op` by `crashPoint`: settled (flushed, or the file
  /// emptied, or deleted or replaced by a change a directory flush followed,
  /// so no crash can change what the write left), and the later writes to it.
  struct WriteFollowUp {
    bool settled = false;
    std::vector<std::size_t> laterWrites;
  };
  WriteFollowUp followUp(std::size_t op, std::size_t crashPoint) const;
  /// The directory changes no directory flush followed by `crashPoint`.
  std::vector<std::size_t> unflushedNameChanges(std::size_t crashPoint) const;
  /// The sets of those changes that a crash can lose (never the empty one).
  std::vector<std::vector<std::size_t>> losableNameChanges(const std::vector<std::size_t>& unflushed) const;
  bool sharesAName(std::size_t a, std::size_t b) const;

  DiskImage initial_;
  std::vector<RecordedOp> ops_;
  std::vector<Resolved> resolved_;
  std::vector<std::string> initialNames_;  ///< file i of the initial directory
};

}  // namespace brimlo
