#include "backend/storage_backend_memory.h"

#include "brimlo/util/errors.h"

namespace brimlo {

Future<void> StorageBackendMemory::initialize(const TypeRegistry&, Keystore&, bool) { return Future<void>::ready(); }

Future<void> StorageBackendMemory::writeFrames(std::vector<FramePtr>) { return Future<void>::ready(); }

// The refusal travels in the returned future, not as a throw from the call.
Future<void> StorageBackendMemory::compact(std::vector<FramePtr>) {
  return Future<void>::failed(UnsupportedError("This operation is unsupported for memory boxes."));
}

Future<void> StorageBackendMemory::close() { return Future<void>::ready(); }

}  // namespace brimlo
