/*
 * Slides unread bytes to the front of one buffer and tops it up from the file, so that callers get
 * contiguous views.
 */
#include "io/buffered_file_reader.h"

#include <algorithm>
#include <cstring>

#include "brimlo/util/errors.h"

namespace brimlo {

BufferedFileReader::BufferedFileReader(File& file, std::size_t bufferSize) : file_(file), buffer_(bufferSize) {}

std::size_t BufferedFileReader::loadBytes(std::size_t n) {
  const std::size_t unreadBytes = availableBytes();
  if (unreadBytes >= n) return unreadBytes;

  if (buffer_.size() < n) {
    std::vector<std::uint8_t> larger(n);
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(readPosition_), unreadBytes, larger.begin());
    buffer_ = std::move(larger);
  } else if (readPosition_ != 0 && unreadBytes != 0) {
    // With an 8-byte buffer, readPosition_ at 6 and n = 4, the 2 unread bytes move to the front
    // and the read below asks for 6. The ranges can overlap, hence memmove.
    std::memmove(buffer_.data(), buffer_.data() + readPosition_, unreadBytes);
  }
  readPosition_ = 0;

  // Asks for all the free room, not just the missing bytes, to spare later reads.
  const std::size_t got = file_.read(buffer_.data() + unreadBytes, buffer_.size() - unreadBytes);
  validBytes_ = unreadBytes + got;
  bytesReadFromFile_ += got;
  return validBytes_;
}

std::span<const std::uint8_t> BufferedFileReader::viewBytes(std::size_t n) {
  if (availableBytes() < n) throw RangeError(kNotEnoughBytes);
  std::span<const std::uint8_t> view(buffer_.data() + readPosition_, n);
  readPosition_ += n;
  return view;
}

void BufferedFileReader::skip(std::size_t n) {
  if (availableBytes() < n) throw RangeError(kNotEnoughBytes);
  readPosition_ += n;
}

}  // namespace brimlo
