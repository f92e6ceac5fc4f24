#include "brimlo/backend/vm/backend_manager.h"

#include <iostream>

#include "backend/vm/storage_backend_vm.h"
#include "brimlo/util/errors.h"

namespace brimlo {

BackendManager::BackendManager(FileSystem& fileSystem, bool durable) : fileSystem_(fileSystem), durable_(durable) {}

std::shared_ptr<BackendManager> BackendManager::select(FileSystem& fileSystem) {
  return std::make_shared<BackendManager>(fileSystem);
}

Future<std::shared_ptr<StorageBackend>> BackendManager::open(const std::string& name,
                                                             const std::optional<std::string>& path) {
  if (!path) throw BrimloError("You need to initialize Brimlo or provide a path to store the box.");
  std::string directory = *path;
  // One separator is dropped, so "data/" and "data" lead to the same box file.
  if (!directory.empty() && directory.back() == separator()) directory.pop_back();
  if (!fileSystem_.exists(directory)) fileSystem_.createDirectories(directory);

  std::string boxFile = findBrimloFileAndCleanUpNow(name, directory);
  std::string lockFile = directory + separator() + name + ".lock";
  auto backend = std::make_shared<StorageBackendVm>(fileSystem_, std::move(boxFile), std::move(lockFile));
  // Set before the caller gets the backend, so that even its first write is flushed when durable.
  backend->setDurable(durable_);
  co_await backend->open();
  co_return backend;
}

Future<std::string> BackendManager::findBrimloFileAndCleanUp(const std::string& name, const std::string& path) {
  co_return findBrimloFileAndCleanUpNow(name, path);
}

std::string BackendManager::findBrimloFileAndCleanUpNow(const std::string& name, const std::string& path) {
  const std::string base = path + separator() + name;
  std::string boxFile = base + ".brimlo";
  const std::string compactionFile = base + ".brimloc";

  // Compaction replaces the box file only by a rename after its copy is synced, so with both
  // present the box file is still whole and the copy may be partial.
  if (fileSystem_.exists(boxFile)) {
    if (fileSystem_.exists(compactionFile)) fileSystem_.remove(compactionFile);
    return boxFile;
  }
  if (fileSystem_.exists(compactionFile)) {
    std::cout << "Restoring compacted file." << std::endl;
    fileSystem_.renameOver(compactionFile, boxFile);
    return boxFile;
  }
  // Opened and closed just to create the file, which the backend's open for reading needs.
  fileSystem_.open(boxFile, OpenMode::Append)->close();
  return boxFile;
}

}  // namespace brimlo
