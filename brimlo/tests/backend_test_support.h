#pragma once

// Shared pieces of the file backend tests: encoded frames, an opened
// backend with its keystore and a fixture around them.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/vm/storage_backend_vm.h"
#include "brimlo/backend/vm/backend_manager.h"
#include "brimlo/binary/binary_writer_impl.h"
#include "brimlo/box/keystore.h"
#include "brimlo/io/file_system.h"
#include "brimlo/registry/type_registry.h"
#include "brimlo/util/async.h"
#include "file_test_support.h"

namespace brimlo::testing {

/// The bytes of `frames` as the backend writes them.
inline ByteVector encodeFrames(const TypeRegistry& registry, const std::vector<FramePtr>& frames) {
  BinaryWriterImpl writer(registry);
  for (const auto& frame : frames) writer.writeFrame(*frame);
  auto bytes = writer.toBytes();
  return ByteVector(bytes.begin(), bytes.end());
}

inline ByteVector concat(std::initializer_list<ByteVector> parts) {
  ByteVector all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

/// A backend opened and initialised on a keystore of its own, the way a box
/// gets it.
struct OpenedBackend {
  std::shared_ptr<StorageBackendVm> backend;
  std::unique_ptr<Keystore> keystore;
};

/// Test fixture: an event loop, a store directory and a plain registry.
class BackendTest : public ::testing::Test {
 protected:
  ManualEventLoop loop;
  TempDir dir;
  TypeRegistryImpl registry;

  std::shared_ptr<StorageBackendVm> openOnly(const std::string& name, FileSystem& fs = FileSystem::native(),
                                             const std::optional<std::string>& path = std::nullopt) {
    BackendManager manager(fs);
    auto backend = loop.await(manager.open(name, path ? path : std::optional<std::string>(dir.path())));
    return std::dynamic_pointer_cast<StorageBackendVm>(backend);
  }

  OpenedBackend open(const std::string& name, FileSystem& fs = FileSystem::native(),
                     const std::optional<std::string>& path = std::nullopt) {
    OpenedBackend opened{openOnly(name, fs, path), std::make_unique<Keystore>()};
    loop.await(opened.backend->initialize(registry, *opened.keystore, false));
    return opened;
  }

  void close(OpenedBackend& opened) {
    loop.await(opened.backend->close());
    opened.backend.reset();
  }

  /// Opens, replays and closes the box; the keystore holds what was read.
  std::unique_ptr<Keystore> reopen(const std::string& name) {
    auto opened = open(name);
    close(opened);
    return std::move(opened.keystore);
  }

  void write(StorageBackendVm& backend, const std::vector<FramePtr>& frames) {
    loop.await(backend.writeFrames(frames));
  }
};

/// Key -> value text of every entry, in key order, for comparing contents.
inline std::vector<std::pair<std::string, std::string>> contents(const Keystore& keystore) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& frame : keystore.frames()) entries.emplace_back(frame->key.toString(), frame->value.toString());
  return entries;
}

}  // namespace brimlo::testing
