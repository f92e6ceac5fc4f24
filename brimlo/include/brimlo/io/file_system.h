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

/// An open file. Not copyable; closed by close() or the destructor (which
/// swallows errors; call close() to see them). Every operation on a closed
/// file throws FileSystemError.
class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  virtual ~File() = default;

  /// Reads up to `n` bytes at the current position and moves past them;
  /// returns how many were read (fewer only at the end of the file).
  virtual std::size_t read(void* buffer, std::size_t n) = 0;
  /// Writes all `n` bytes at the current position and moves past them, or
  /// throws. A write that throws may have written a prefix of the bytes (a
  /// full disk): the position is then unspecified and the caller sets it.
  virtual void write(const void* data, std::size_t n) = 0;
  virtual std::uint64_t length() = 0;
  virtual std::uint64_t position() = 0;
  virtual void setPosition(std::uint64_t position) = 0;
  /// Cuts (or extends with zeros) the file to `length` bytes; the position
  /// does not move.
  virtual void truncate(std::uint64_t length) = 0;
  /// Flushes the file's data to the disk.
  virtual void sync() = 0;
  /// Asks the system to start writing the bytes at `offset`..`offset +
  /// length` to the disk, without waiting, so that a later sync() has less
  /// left to wait for. A hint only: it guarantees nothing, reports no error
  /// and does nothing where the platform has no such call.
  virtual void startWriteback(std::uint64_t /*offset*/, std::uint64_t /*length*/) {}
  /// Takes an exclusive lock on the whole file without waiting; throws when
  /// another process (or another open of the same file) holds it. Released by
  /// close().
  virtual void lockExclusiveNoWait() = 0;
  /// Closes the file; a second call does nothing.
  virtual void close() = 0;
};

enum class OpenMode {
  Read,    ///< existing file, read only, position 0
  Append,  ///< read-write, created if missing, positioned at the end. Writes go
           ///< to the current position, so a caller can move back over the
           ///< remains of a failed write.
  Write,   ///< write only, created if missing, emptied if present, position 0
};

/// What FileSystem::status() tells of a file.
struct FileStatus {
  std::uint64_t size = 0;
  /// The POSIX mode bits (type and permissions); on Windows the ones its C
  /// library reports (a regular file reads 0100666, or 0100444 read-only).
  std::uint32_t mode = 0;
  /// The last modification, in whole seconds since 1970-01-01 UTC.
  std::int64_t modifiedSeconds = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual std::unique_ptr<File> open(const std::string& path, OpenMode mode) = 0;
  /// The whole file in one read (through open(), so every implementation
  /// and wrapper reads the same way).
  virtual std::vector<std::uint8_t> readAll(const std::string& path);
  virtual bool exists(const std::string& path) = 0;
  virtual bool isDirectory(const std::string& path) = 0;
  /// Creates the directory and any missing parents.
  virtual void createDirectories(const std::string& path) = 0;
  /// Deletes a file.
  virtual void remove(const std::string& path) = 0;
  /// Moves `from` over `to`, replacing it atomically.
  virtual void renameOver(const std::string& from, const std::string& to) = 0;
  /// Flushes a directory's entries (after a rename), where the platform can.
  virtual void syncDirectory(const std::string& path) = 0;
  /// The base names of the regular files directly in `dir` (links followed,
  /// so a broken link is left out; sub-directories left out), in the order
  /// the platform lists them.
  virtual std::vector<std::string> listFiles(const std::string& dir) = 0;
  /// The size, mode and modification time of the file at `path` (links
  /// followed).
  virtual FileStatus status(const std::string& path) = 0;

  /// The platform's path separator: '\\' on Windows, '/' elsewhere.
  virtual char separator() const = 0;

  /// The file system of this platform (a process-wide instance).
  static FileSystem& native();
};

}  // namespace brimlo
