/*
 * Gathers written pieces in pending_ and passes them to the file together.
 */
#include "io/buffered_file_writer.h"

namespace brimlo {

BufferedFileWriter::BufferedFileWriter(File& file, std::size_t limit) : file_(file), limit_(limit) {
  pending_.reserve(limit);
}

void BufferedFileWriter::write(std::span<const std::uint8_t> bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  // Checked after appending, so a piece is never split: with limit 10, 8 pending plus 5 leave as
  // 13.
  if (pending_.size() >= limit_) flush();
}

void BufferedFileWriter::flush() {
  if (pending_.empty()) return;
  file_.write(pending_.data(), pending_.size());
  written_ += pending_.size();
  pending_.clear();
}

}  // namespace brimlo
