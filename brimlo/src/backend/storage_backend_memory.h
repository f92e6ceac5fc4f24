#pragma once

#include "brimlo/backend/storage_backend.h"

namespace brimlo {

/// A backend without files: nothing is loaded, writes and closing complete at
/// once without effect, and compaction is refused with UnsupportedError
/// "This operation is unsupported for memory boxes.".
class StorageBackendMemory final : public StorageBackend {
 public:
  std::string path() const override { return {}; }
  bool supportsCompaction() const override { return false; }

  Future<void> initialize(const TypeRegistry& registry, Keystore& keystore, bool lazy) override;
  Future<void> writeFrames(std::vector<FramePtr> frames) override;
  Future<void> compact(std::vector<FramePtr> frames) override;
  Future<void> close() override;
};

}  // namespace brimlo
