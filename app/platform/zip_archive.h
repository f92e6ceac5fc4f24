#pragma once

// ZIP files through zlib's minizip, with every file access going through the
// engine's FileSystem (so tests can inject failures into it).
//
// Entries are written the one way the backup needs: UTF-8 names (flag bit 11
// and no other bit), DEFLATE at level 6 with a 15-bit window, memory level 8
// and the default strategy, CRC and sizes patched into the local header (no
// data descriptor), version needed and made by 20, no extra fields and no
// comments; a Zip64 extra field only for an entry of 4 GiB or more (minizip
// adds the Zip64 end records by itself when offsets or the count need them).
//
// Failures throw ZipError; when the file system failed, its error is thrown
// instead, so the caller sees the platform's text.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "brimlo/io/file_system.h"

namespace quilvo {

class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Writes a new ZIP file, replacing any file at `path`. Not copyable; the
/// destructor abandons an unfinished file (call close() to finish it).
/// `fileSystem` must outlive the writer.
class ZipWriter {
 public:
  ZipWriter(brimlo::FileSystem& fileSystem, const std::string& path);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  /// Adds one entry holding `data`. `unixMode` goes into the external
  /// attributes (shifted left by 16); `modified` is the local time written
  /// into the DOS date and time fields, held to the range they can hold
  /// (1980-01-01 00:00:00 to 2107-12-31 23:59:58).
  void addEntry(const std::string& name, const std::vector<std::uint8_t>& data, std::uint32_t unixMode,
                const std::tm& modified);
  /// Writes the central directory and closes the file.
  void close();

 private:
  struct Io;
  std::unique_ptr<Io> io_;
  void* zip_ = nullptr;
};

/// One entry of a ZIP file, as its central directory describes it.
struct ZipEntry {
  std::string name;  ///< the stored name, bytes as stored
  bool isDirectory = false;
  std::uint64_t uncompressedSize = 0;  ///< as declared
  std::uint64_t compressedSize = 0;
};

/// Reads an existing ZIP file. Opening reads the central directory only.
class ZipReader {
 public:
  /// Throws ZipError "Not a ZIP file or a damaged one: <path>" when the file
  /// has no readable central directory. An archive without entries opens
  /// with none.
  ZipReader(brimlo::FileSystem& fileSystem, const std::string& path);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  const std::vector<ZipEntry>& entries() const noexcept { return entries_; }

  /// Inflates entry `index`, handing its content to `sink` in pieces, and
  /// checks its CRC-32 at the end. Never gives more than the declared size.
  /// Throws ZipError for a damaged entry or a CRC mismatch.
  void readEntry(std::size_t index, const std::function<void(const std::uint8_t*, std::size_t)>& sink);
  /// Reads every entry back and checks its CRC-32.
  void verifyAll();

 private:
  struct Io;
  std::unique_ptr<Io> io_;
  void* unz_ = nullptr;
  std::vector<ZipEntry> entries_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> positions_;  // minizip's (directory offset, entry number)
};

}  // namespace quilvo
