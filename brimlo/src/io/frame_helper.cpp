#include "brimlo/io/frame_helper.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

#include "brimlo/binary/binary_reader_impl.h"
#include "brimlo/binary/frame_layout.h"
#include "brimlo/box/keystore.h"
#include "io/buffered_file_reader.h"
#include "io/replay_workers.h"

namespace brimlo {
namespace {

std::uint32_t frameLengthAt(const std::uint8_t* p) {
  // Little-endian: bytes 0x10 0x01 0x00 0x00 give 272. The casts come first because shifting a
  // promoted byte of 0x80 or more by 24 would overflow int.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Where finding frames by their length fields alone ended.
enum class HopEnd {
  consumed,      // at the end of the bytes
  leftForLater,  // the next frame runs past bytes that more may follow
  notIntact,     // the next frame is one readFrame rejects without its checksum
};

// The start of every frame at the front of `bytes` whose length field puts
// it wholly inside them, with the rules readFrame and replay() apply to the
// length field; whether each is intact is for its checksum to tell.
HopEnd findFrames(std::span<const std::uint8_t> bytes, bool final, std::vector<std::size_t>& starts, std::size_t& end) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t available = bytes.size() - at;
    end = at;
    if (available < kFrameLengthSize) return final ? HopEnd::notIntact : HopEnd::leftForLater;
    const std::uint32_t length = frameLengthAt(bytes.data() + at);
    if (length < kMinFrameLength) return HopEnd::notIntact;
    if (length > available) return final ? HopEnd::notIntact : HopEnd::leftForLater;
    starts.push_back(at);
    at += length;
  }
  end = at;
  return HopEnd::consumed;
}

// One part's frames, decoded in file order up to the first that is not
// intact or fails.
struct DecodedPart {
  std::vector<FramePtr> frames;
  std::optional<std::size_t> notIntact;  // index of that frame among the starts
  std::exception_ptr failure;            // what decoding the frame after `frames` threw
};

void decodePart(std::span<const std::uint8_t> bytes, std::int64_t fileOffset, const TypeRegistry& registry,
                const std::vector<std::size_t>& starts, std::size_t first, std::size_t last, DecodedPart& out) {
  out.frames.reserve(last - first);
  std::size_t index = first;
  try {
    // A reader over the rest of the bytes, as replay()'s reader stands at
    // this frame: readFrame sees the same bytes after it.
    BinaryReaderImpl reader(bytes.data() + starts[first], bytes.size() - starts[first], registry);
    for (; index < last; ++index) {
      FramePtr frame = reader.readFrame(fileOffset + static_cast<std::int64_t>(starts[index]));
      if (!frame) {
        out.notIntact = index;
        return;
      }
      out.frames.push_back(std::move(frame));
    }
  } catch (...) {
    out.failure = std::current_exception();
  }
}

// Below this many frames a window is replayed on the calling thread: waking
// the helpers would cost more than it gives.
constexpr std::size_t kFramesPerPart = 256;

}  // namespace

FrameHelper::Replayed FrameHelper::replayInParts(std::span<const std::uint8_t> bytes, std::int64_t fileOffset,
                                                 bool final, Keystore& keystore, const TypeRegistry& registry,
                                                 ReplayWorkers& workers) {
  std::vector<std::size_t> starts;
  std::size_t end = 0;
  const HopEnd hopEnd = findFrames(bytes, final, starts, end);
  const std::size_t parts = std::min(workers.width(), starts.size() / kFramesPerPart);
  if (parts < 2) return replay(bytes, fileOffset, final, keystore, registry);

  std::vector<DecodedPart> decoded(parts);
  workers.run(parts, [&](std::size_t part) {
    decodePart(bytes, fileOffset, registry, starts, starts.size() * part / parts, starts.size() * (part + 1) / parts,
               decoded[part]);
  });
  for (DecodedPart& part : decoded) {
    for (FramePtr& frame : part.frames) keystore.insert(std::move(frame), false);
    part.frames.clear();
    if (part.failure) std::rethrow_exception(part.failure);
    if (part.notIntact) return {starts[*part.notIntact], true};
  }
  return {end, hopEnd == HopEnd::notIntact};
}

unsigned FrameIoHelper::defaultReplayThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 4u); }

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
  std::optional<ReplayWorkers> workers;
  if (threads_ > 1 && fileLength >= parallelFrom_) workers.emplace(threads_ - 1);

  std::size_t wanted = 1;
  while (true) {
    const std::size_t available = reader.loadBytes(wanted);
    const std::uint64_t at = reader.offset();
    if (available == 0) return -1;
    const bool final = available < wanted || at + available >= fileLength;
    const Replayed result =
        workers ? replayInParts(reader.unread(), static_cast<std::int64_t>(at), final, keystore, registry, *workers)
                : replay(reader.unread(), static_cast<std::int64_t>(at), final, keystore, registry);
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
