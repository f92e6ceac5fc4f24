#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "brimlo/backend/storage_backend.h"
#include "brimlo/box/box_base_impl.h"
#include "brimlo/io/file_system.h"
#include "brimlo/registry/type_registry.h"
#include "brimlo/util/async.h"

namespace brimlo {

/// The store root: the codec registry (with the built-in date-time and
/// big-integer codecs registered at construction), the open boxes and the
/// backend manager rooted in the home directory. One per process in the
/// program (`Brimlo()`); tests make their own on temporary directories.
/// Must outlive its boxes and any Future it handed out.
class BrimloImpl : public TypeRegistryImpl {
 public:
  explicit BrimloImpl(FileSystem& fileSystem = FileSystem::native());
  ~BrimloImpl() override;

  /// Sets the home directory and a new backend manager. May be called again
  /// after close().
  void init(std::optional<std::string> path);
  /// Asks `documentsDir` for the user's documents directory and init()s there.
  Future<void> initDocumentsDir(std::function<Future<std::string>()> documentsDir);
  const std::optional<std::string>& homePath() const noexcept { return homePath_; }

  /// Opens (or finds) the box `name` (case-insensitive) for records of type T.
  /// Concurrent calls for one name open it once and give the same box. Fails
  /// with the backend's error (the half-opened box is closed), or as box().
  template <class T>
  Future<std::shared_ptr<BoxImpl>> openBox(const std::string& name) {
    return openBox(name, valueTypeOf<T>());
  }
  Future<std::shared_ptr<BoxImpl>> openBox(const std::string& name, ValueType recordType);

  /// The open box `name` for records of type T; throws BrimloError
  /// "Box not found. Did you forget to call Brimlo.openBox()?" or
  /// "The box \"<name>\" is already open and of type Box<...>.".
  template <class T>
  std::shared_ptr<BoxImpl> box(const std::string& name) const {
    return box(name, valueTypeOf<T>());
  }
  std::shared_ptr<BoxImpl> box(const std::string& name, const ValueType& recordType) const;

  bool isBoxOpen(const std::string& name) const;
  /// Closes every box open at the moment of the call.
  Future<void> close();

  std::shared_ptr<BoxBaseImpl> getBoxWithoutCheckInternal(std::string_view name) const override;
  /// Forgets the open box and any opening in progress of that name.
  void unregisterBox(const std::string& name);
  /// Forgets `box` if it is the open box of its name (called by a closing
  /// box; a newer box of the same name is left alone).
  void unregisterBox(const BoxBaseImpl& box);

  /// Boxes opened from now on flush each write to the disk before it
  /// completes, so that a write reported done survives a power cut (see
  /// StorageBackendVm::setDurable). Off by default.
  void setDurable(bool durable);
  bool durable() const noexcept { return durable_; }

  FileSystem& fileSystem() noexcept { return fileSystem_; }
  /// Replaces how backend managers are made (tests inject failing backends).
  /// Takes effect at the next init() or, without init(), at the next openBox.
  void setBackendManagerFactory(std::function<std::shared_ptr<BackendManagerInterface>()> factory);

 private:
  std::shared_ptr<BackendManagerInterface> makeManager();

  FileSystem& fileSystem_;
  std::optional<std::string> homePath_;
  std::shared_ptr<BackendManagerInterface> manager_;
  std::function<std::shared_ptr<BackendManagerInterface>()> managerFactory_;
  bool durable_ = false;
  std::map<std::string, std::shared_ptr<BoxImpl>> boxes_;
  std::map<std::string, std::shared_ptr<Promise<void>>> openings_;  // completed when the opening ends
};

/// The process-wide store root of the program, created on first use.
BrimloImpl& Brimlo();

}  // namespace brimlo
