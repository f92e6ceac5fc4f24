#pragma once

#include <cerrno>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brimlo/testing/forwarding_file_system.h"

namespace brimlo {

/// The operations whose failure FaultInjectingFileSystem can simulate.
enum class FaultOp { Open, Read, Write, Sync, Truncate, Lock, Close, Rename, Remove, SyncDirectory, List, Status };

/// A FileSystem for tests that passes every call through to another one and
/// fails chosen calls with FileSystemError (message "injected <op> failure",
/// code the platform's input/output error unless the fault names another
/// platform error code, such as a full disk or a refused write). Files it opens are wrapped the same way, so
/// a fault can hit any write path of the engine.
///
/// Counting starts when a fault is armed: `failNth(FaultOp::Write, 2)` fails
/// the second write from now (only writes to paths containing `pathPart`, if
/// given). Each armed fault fires once. `base` must outlive this object and
/// the files it opened.
class FaultInjectingFileSystem : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

  /// The platform's code of an input/output error: what a fault fails with
  /// unless it names another code.
#ifdef _WIN32
  static constexpr int kInjectedCode = 1117;  // ERROR_IO_DEVICE
#else
  static constexpr int kInjectedCode = EIO;
#endif

  /// Fails the `nth` (1 = the next) call of `op` with error `code`.
  void failNth(FaultOp op, int nth = 1, std::string pathPart = {}, int code = kInjectedCode);
  /// Makes the `nth` write write only its first `bytesWritten` bytes and then
  /// fail with error `code`, as a disk that fills up in the middle of a write.
  void shortWriteNth(int nth, std::size_t bytesWritten, std::string pathPart = {}, int code = kInjectedCode);
  /// Disarms every pending fault.
  void clear() { faults_.clear(); }
  /// Whether every armed fault has fired.
  bool allFired() const { return faults_.empty(); }
  /// Calls of `op` seen so far (faulty ones included).
  int calls(FaultOp op) const;

  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
  std::vector<std::uint8_t> readAll(const std::string& path) override;
  void remove(const std::string& path) override;
  void renameOver(const std::string& from, const std::string& to) override;
  void syncDirectory(const std::string& path) override;
  std::vector<std::string> listFiles(const std::string& dir) override;
  FileStatus status(const std::string& path) override;

  /// A short write that fired: write `bytes`, then throw with `code`.
  struct ShortWrite {
    std::size_t bytes;
    int code;
  };
  /// Counts a call of `op` on `path` and throws if an armed fault fires.
  /// For a short write, returns what to write before throwing.
  std::optional<ShortWrite> check(FaultOp op, const std::string& path);

 private:
  struct Fault {
    FaultOp op;
    int remaining;  // matching calls still to pass before this one fires
    std::string pathPart;
    std::optional<std::size_t> shortBytes;
    int code;
  };

  std::vector<Fault> faults_;
  std::map<FaultOp, int> calls_;
};

}  // namespace brimlo
