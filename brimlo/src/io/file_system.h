#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brimlo {

// The only door of the engine to the disk. Every failure throws
// FileSystemError carrying the platform's error text, the path and code.
// A POSIX and a Windows implementation live beside this header; tests wrap
// them in FaultInjectingFileSystem.

/// An open file. Not copyable; closed by close() or the destructor.
class File {
 public:
  virtual ~File() = default;
  /// Reads up to `n` bytes at the current position; returns how many were read
  /// (fewer only at the end of the file).
  virtual std::size_t read(void* buffer, std::size_t n) = 0;
  /// Writes all `n` bytes at the current position (or at the end for a file
  /// opened for appending) in one call, or throws.
  virtual void write(const void* data, std::size_t n) = 0;
  virtual std::uint64_t length() = 0;
  virtual std::uint64_t position() = 0;
  virtual void setPosition(std::uint64_t position) = 0;
  virtual void truncate(std::uint64_t length) = 0;
  /// Flushes the file's data to the disk.
  virtual void sync() = 0;
  /// Takes an exclusive lock on the whole file without waiting; throws when
  /// another process holds it. Released by close().
  virtual void lockExclusiveNoWait() = 0;
  virtual void close() = 0;
};

enum class OpenMode {
  Read,    ///< existing file, position 0
  Append,  ///< created if missing; positioned at the end, writes go to the end
  Write,   ///< created if missing, emptied if present
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual std::unique_ptr<File> open(const std::string& path, OpenMode mode) = 0;
  /// The whole file in one read.
  virtual std::vector<std::uint8_t> readAll(const std::string& path) = 0;
  virtual bool exists(const std::string& path) = 0;
  virtual bool isDirectory(const std::string& path) = 0;
  /// Creates the directory and any missing parents.
  virtual void createDirectories(const std::string& path) = 0;
  virtual void remove(const std::string& path) = 0;
  /// Moves `from` over `to`, replacing it atomically.
  virtual void renameOver(const std::string& from, const std::string& to) = 0;
  /// Flushes a directory's entries (after a rename), where the platform can.
  virtual void syncDirectory(const std::string& path) = 0;

  /// The platform's path separator: '\\' on Windows, '/' elsewhere.
  virtual char separator() const = 0;

  /// The file system of this platform (a process-wide instance).
  static FileSystem& native();
};

}  // namespace brimlo
