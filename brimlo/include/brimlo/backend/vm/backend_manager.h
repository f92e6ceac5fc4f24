#pragma once

#include <memory>
#include <optional>
#include <string>

#include "brimlo/backend/storage_backend.h"
#include "brimlo/io/file_system.h"

namespace brimlo {

/// Places a box's files in the store directory and makes its file backend:
/// "<dir>/<name>.brimlo" (the box file), "<dir>/<name>.lock" and, during a
/// compaction, "<dir>/<name>.brimloc", joined with the file system's
/// separator. `fileSystem` must outlive the manager and its backends.
class BackendManager : public BackendManagerInterface {
 public:
  /// `durable`: the backends flush every write to the disk before it
  /// completes (StorageBackendVm::setDurable).
  explicit BackendManager(FileSystem& fileSystem, bool durable = false);

  /// The manager for this platform, on `fileSystem`.
  static std::shared_ptr<BackendManager> select(FileSystem& fileSystem = FileSystem::native());

  /// Creates the directory if needed, resolves a leftover compaction file and
  /// opens the backend of box `name` in `path` (a trailing separator is
  /// ignored). Fails with BrimloError "You need to initialize Brimlo or
  /// provide a path to store the box." when `path` is absent, or with the
  /// file system's error.
  Future<std::shared_ptr<StorageBackend>> open(const std::string& name,
                                               const std::optional<std::string>& path) override;

  /// The box file to use in directory `path`. A compaction file beside an
  /// existing box file is the remains of an interrupted compaction and is
  /// deleted; a compaction file alone is a finished one that was not moved
  /// yet: it becomes the box file ("Restoring compacted file."). Otherwise
  /// the box file is created empty if missing.
  Future<std::string> findBrimloFileAndCleanUp(const std::string& name, const std::string& path);

  char separator() const { return fileSystem_.separator(); }

 private:
  std::string findBrimloFileAndCleanUpNow(const std::string& name, const std::string& path);

  FileSystem& fileSystem_;
  bool durable_;
};

}  // namespace brimlo
