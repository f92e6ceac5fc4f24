/*
 * Wraps a file system so that chosen operations fail on demand. An operation first goes through
 * check, which counts it, looks for a planned fault that matches the operation and the path, and
 * then throws, returns a short write or lets the call go on to the wrapped file system. Files
 * opened here keep a reference to this object, so faults planned after the opening still reach
 * them, and the object must outlive its files.
 */
#include "brimlo/testing/fault_injecting_file_system.h"

#include <algorithm>

#include "brimlo/util/errors.h"

namespace brimlo {
namespace {

const char* opName(FaultOp op) {
  switch (op) {
    case FaultOp::Open:
      return "open";
    case FaultOp::Read:
      return "read";
    case FaultOp::Write:
      return "write";
    case FaultOp::Sync:
      return "sync";
    case FaultOp::Truncate:
      return "truncate";
    case FaultOp::Lock:
      return "lock";
    case FaultOp::Close:
      return "close";
    case FaultOp::Rename:
      return "rename";
    case FaultOp::Remove:
      return "remove";
    case FaultOp::SyncDirectory:
      return "directory sync";
    case FaultOp::List:
      return "list";
    case FaultOp::Status:
      return "status";
  }
  return "unknown";
}

// Must not return: check has already erased the fault it is looking at, and its loop would go on
// with an invalid iterator.
[[noreturn]] void injectedFailure(FaultOp op, const std::string& path, int code) {
  throw FileSystemError(std::string("injected ") + opName(op) + " failure", path, code);
}

class FaultInjectingFile final : public ForwardingFile {
 public:
  FaultInjectingFile(std::unique_ptr<File> inner, std::string path, FaultInjectingFileSystem& faults)
      : ForwardingFile(std::move(inner), std::move(path)), faults_(faults) {}

  std::size_t read(void* buffer, std::size_t n) override {
    faults_.check(FaultOp::Read, path());
    return inner().read(buffer, n);
  }
  void write(const void* data, std::size_t n) override {
    // The other operations drop the result of check, because a byte count is planned for writes
    // alone.
    if (auto partial = faults_.check(FaultOp::Write, path())) {
      // The planned count is capped at the size of the call: 10 planned bytes on a write of 4
      // store all 4, and the call still fails.
      inner().write(data, std::min(partial->bytes, n));
      injectedFailure(FaultOp::Write, path(), partial->code);
    }
    inner().write(data, n);
  }
  void truncate(std::uint64_t length) override {
    faults_.check(FaultOp::Truncate, path());
    inner().truncate(length);
  }
  void sync() override {
    faults_.check(FaultOp::Sync, path());
    inner().sync();
  }
  void lockExclusiveNoWait() override {
    faults_.check(FaultOp::Lock, path());
    inner().lockExclusiveNoWait();
  }
  void close() override {
    // The real file is closed either way, so a failed close leaks nothing.
    try {
      faults_.check(FaultOp::Close, path());
    } catch (...) {
      inner().close();
      throw;
    }
    inner().close();
  }

 private:
  FaultInjectingFileSystem& faults_;
};

}  // namespace

// nth counts matching calls from 1, starting when the fault is planned. For 3, remaining starts at
// 2, so two matches pass and the third fails.
void FaultInjectingFileSystem::failNth(FaultOp op, int nth, std::string pathPart, int code) {
  faults_.push_back(Fault{op, nth - 1, std::move(pathPart), std::nullopt, code});
}

void FaultInjectingFileSystem::shortWriteNth(int nth, std::size_t bytesWritten, std::string pathPart, int code) {
  faults_.push_back(Fault{FaultOp::Write, nth - 1, std::move(pathPart), bytesWritten, code});
}

int FaultInjectingFileSystem::calls(FaultOp op) const {
  auto it = calls_.find(op);
  return it == calls_.end() ? 0 : it->second;
}

std::optional<FaultInjectingFileSystem::ShortWrite> FaultInjectingFileSystem::check(FaultOp op,
                                                                                    const std::string& path) {
  // Counted before the faults are looked at, so calls that fail are included.
  ++calls_[op];
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->op != op || path.find(it->pathPart) == std::string::npos) continue;
    if (it->remaining-- > 0) continue;
    const Fault fired = *it;
    // Each fault fires once. The call that fires it is not counted by faults later in the list:
    // with faults for the 1st and the 2nd write planned together, writes 1 and 3 fail.
    faults_.erase(it);
    if (fired.shortBytes) return ShortWrite{*fired.shortBytes, fired.code};
    injectedFailure(op, path, fired.code);
  }
  return std::nullopt;
}

std::unique_ptr<File> FaultInjectingFileSystem::open(const std::string& path, OpenMode mode) {
  check(FaultOp::Open, path);
  return std::make_unique<FaultInjectingFile>(base().open(path, mode), path, *this);
}

// Counts as an opening and a read, so a fault on either stops it before the base is called.
std::vector<std::uint8_t> FaultInjectingFileSystem::readAll(const std::string& path) {
  check(FaultOp::Open, path);
  check(FaultOp::Read, path);
  return base().readAll(path);
}

void FaultInjectingFileSystem::remove(const std::string& path) {
  check(FaultOp::Remove, path);
  base().remove(path);
}

void FaultInjectingFileSystem::renameOver(const std::string& from, const std::string& to) {
  // Matched by the source path; the target plays no part.
  check(FaultOp::Rename, from);
  base().renameOver(from, to);
}

void FaultInjectingFileSystem::syncDirectory(const std::string& path) {
  check(FaultOp::SyncDirectory, path);
  base().syncDirectory(path);
}

std::vector<std::string> FaultInjectingFileSystem::listFiles(const std::string& dir) {
  check(FaultOp::List, dir);
  return base().listFiles(dir);
}

FileStatus FaultInjectingFileSystem::status(const std::string& path) {
  check(FaultOp::Status, path);
  return base().status(path);
}

}  // namespace brimlo
