#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brimlo/box/frame.h"
#include "brimlo/util/async.h"

namespace brimlo {

class Keystore;
class TypeRegistry;

/// Where a box keeps its frames. Operations run in call order, one at a time,
/// so writes complete in the order in which they were started.
class StorageBackend {
 public:
  virtual ~StorageBackend() = default;

  virtual std::string path() const = 0;
  virtual bool supportsCompaction() const = 0;

  /// Once, right after opening: replays every stored frame, in file order,
  /// into `keystore` via Keystore::insert(frame, /*notify=*/false).
  /// `registry` must outlive the backend.
  virtual Future<void> initialize(const TypeRegistry& registry, Keystore& keystore, bool lazy) = 0;
  /// Appends the frames in list order in one write and records each frame's
  /// length and offset; fails as a whole.
  virtual Future<void> writeFrames(std::vector<FramePtr> frames) = 0;
  /// Rewrites the file to hold only `frames`; a request while one is
  /// scheduled completes at once.
  virtual Future<void> compact(std::vector<FramePtr> frames) = 0;
  /// Closes the open files and removes the lock, after pending work.
  virtual Future<void> close() = 0;
};

class BackendManagerInterface {
 public:
  virtual ~BackendManagerInterface() = default;
  /// The backend of box `name` (lowercased) in directory `path`. Fails with
  /// BrimloError "You need to initialize Brimlo or provide a path to store
  /// the box." when `path` is absent.
  virtual Future<std::shared_ptr<StorageBackend>> open(const std::string& name,
                                                       const std::optional<std::string>& path) = 0;
};

}  // namespace brimlo
