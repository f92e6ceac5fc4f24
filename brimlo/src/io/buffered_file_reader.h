#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "brimlo/io/file_system.h"

namespace brimlo {

/// Reads an open file forward through a buffer, for callers that walk a file
/// in order and look at pieces of it in place (compaction, replay).
///
/// The file is borrowed and must outlive the reader; the reader reads from
/// the file's position at construction on. File errors propagate.
class BufferedFileReader {
 public:
  static constexpr std::size_t kDefaultBufferSize = 64000;

  explicit BufferedFileReader(File& file, std::size_t bufferSize = kDefaultBufferSize);

  /// Makes at least `n` unread bytes available if the file has them, with a
  /// single file read when the buffer holds fewer. A buffer shorter than `n`
  /// is replaced by one of exactly `n` bytes. Returns the unread bytes in the
  /// buffer afterwards; fewer than `n` means the file ended.
  std::size_t loadBytes(std::size_t n);

  /// The next `n` unread bytes, made available by loadBytes before, as a view
  /// into the buffer; moves past them. The view is valid until the next load.
  /// Throws RangeError when fewer than `n` bytes are available.
  std::span<const std::uint8_t> viewBytes(std::size_t n);

  /// Moves past `n` available bytes without looking at them. Throws
  /// RangeError when fewer than `n` bytes are available.
  void skip(std::size_t n);

  /// The unread bytes in the buffer, without moving past them.
  std::span<const std::uint8_t> unread() const noexcept {
    return {buffer_.data() + readPosition_, validBytes_ - readPosition_};
  }
  std::size_t availableBytes() const noexcept { return validBytes_ - readPosition_; }

  /// File position of the next unread byte (relative to where reading began).
  std::uint64_t offset() const noexcept { return bytesReadFromFile_ - availableBytes(); }
  std::size_t bufferSize() const noexcept { return buffer_.size(); }

 private:
  File& file_;
  std::vector<std::uint8_t> buffer_;
  std::size_t validBytes_ = 0;
  std::size_t readPosition_ = 0;
  std::uint64_t bytesReadFromFile_ = 0;
};

}  // namespace brimlo
