#include "brimlo/io/frame_helper.h"

#include <algorithm>

#include "brimlo/binary/binary_reader_impl.h"
#include "brimlo/binary/frame_layout.h"
#include "brimlo/box/keystore.h"
#include "io/buffered_file_reader.h"

namespace brimlo {
namespace {

std::uint32_t frameLengthAt(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

FrameHelper::Replayed FrameHelper::replay(std::span<const std::uint8_t> bytes, std::int64_t fileOffset, bool final,
                                          Keystore& keystore, const TypeRegistry& registry) {
  BinaryReaderImpl reader(bytes.data(), bytes.size(), registry);
  while (reader.usedBytes() < bytes.size()) {
    const std::size_t at = reader.usedBytes();
    if (!final) {
      const std::size_t available = bytes.size() - at;
      if (available < kFrameLengthSize) break;
      const std::uint32_t length = frameLengthAt(bytes.data() + at);
      if (length >= kMinFrameLength && length > available) break;
    }
    FramePtr frame = reader.readFrame(fileOffset + static_cast<std::int64_t>(at));
    if (!frame) return {at, true};
    keystore.insert(std::move(frame), false);
  }
  return {reader.usedBytes(), false};
}

std::int64_t FrameHelper::framesFromBytes(std::span<const std::uint8_t> bytes, Keystore& keystore,
                                          const TypeRegistry& registry) {
  const Replayed result = replay(bytes, 0, true, keystore, registry);
  return result.stopped ? static_cast<std::int64_t>(result.consumed) : -1;
}

std::int64_t FrameIoHelper::framesFromFile(const std::string& path, Keystore& keystore, const TypeRegistry& registry) {
  auto file = fileSystem_.open(path, OpenMode::Read);
  const std::uint64_t fileLength = file->length();
  // A file that fits the window is read whole in one read, and its bytes are
  // freed as soon as replay is done.
  BufferedFileReader reader(*file, static_cast<std::size_t>(std::min<std::uint64_t>(fileLength, readWindow_)));

  std::size_t wanted = 1;
  while (true) {
    const std::size_t available = reader.loadBytes(wanted);
    const std::uint64_t at = reader.offset();
    if (available == 0) return -1;
    const bool final = available < wanted || at + available >= fileLength;
    const Replayed result = replay(reader.unread(), static_cast<std::int64_t>(at), final, keystore, registry);
    if (result.stopped) return static_cast<std::int64_t>(at + result.consumed);
    reader.skip(result.consumed);
    if (final) return -1;

    // The next frame runs past the window: load it whole, unless the file is
    // too short to hold it, which makes it the cut-off tail.
    const std::uint64_t next = at + result.consumed;
    if (reader.availableBytes() < kFrameLengthSize) {
      wanted = kFrameLengthSize;
      continue;
    }
    const std::uint32_t length = frameLengthAt(reader.unread().data());
    if (length > fileLength - next) return static_cast<std::int64_t>(next);
    wanted = length;
  }
}

}  // namespace brimlo
