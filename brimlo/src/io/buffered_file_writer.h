#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "brimlo/io/file_system.h"

namespace brimlo {

/// Appends to an open file through a buffer of pending bytes, so that many
/// small pieces reach the file in few large writes (at least `limit` bytes
/// each, except the last).
///
/// The file is borrowed and must outlive the writer. Bytes still pending when
/// the writer is destroyed are dropped: call flush(). File errors propagate;
/// after a failed flush the pending bytes are kept.
class BufferedFileWriter {
 public:
  static constexpr std::size_t kDefaultLimit = 64000;

  explicit BufferedFileWriter(File& file, std::size_t limit = kDefaultLimit);

  /// Adds a copy of `bytes` to the pending bytes; flushes when `limit` or more
  /// are pending.
  void write(std::span<const std::uint8_t> bytes);
  /// Writes all pending bytes to the file in one write; nothing when none are
  /// pending.
  void flush();

  std::size_t pendingBytes() const noexcept { return pending_.size(); }
  /// The bytes handed to the file so far.
  std::uint64_t writtenBytes() const noexcept { return written_; }

 private:
  File& file_;
  std::size_t limit_;
  std::vector<std::uint8_t> pending_;
  std::uint64_t written_ = 0;
};

}  // namespace brimlo
