#include "io/frame_helper.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <thread>

#include "binary/binary_reader_impl.h"
#include "box/keystore.h"
#include "io/buffered_file_reader.h"
#include "io/frame_decode_worker.h"

namespace brimlo {
namespace {

constexpr std::size_t kLengthFieldSize = 4;

std::uint32_t frameLengthAt(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

/// Fraction of the bytes, in 1/64ths, that the calling thread decodes before
/// the second thread's part begins. Below half: the calling thread also
/// inserts every frame.
constexpr std::size_t kCallerShare = 28;

}  // namespace

/// The whole frames at the front of some bytes as their length fields alone
/// tell them (checksums and values are the decoders' business), and where to
/// split them between the calling thread and the worker.
struct FrameHelper::Split {
  std::size_t frames = 0;  ///< whole frames
  std::size_t end = 0;     ///< where they end
  std::size_t middle = 0;  ///< the frame boundary where the worker's part begins
  bool stopped = false;    ///< the bytes at `end` are not a frame (replay stops there)

  Split(std::span<const std::uint8_t> bytes, bool final) {
    // Above 0, so that the worker's part never begins with the first frame.
    const std::size_t callersBytes = std::max<std::size_t>(bytes.size() / 64 * kCallerShare, 1);
    while (end < bytes.size()) {
      const std::size_t available = bytes.size() - end;
      if (available < kLengthFieldSize) {
        stopped = final;
        break;
      }
      const std::uint32_t length = frameLengthAt(bytes.data() + end);
      if (length < 8 || length > available) {
        // Like the one-thread replay: a frame cut off by the window's end is
        // left for later unless no more bytes follow.
        stopped = length < 8 || final;
        break;
      }
      if (middle == 0 && end >= callersBytes) middle = end;
      end += length;
      ++frames;
    }
    if (middle == 0) middle = end;
  }
};

std::size_t FrameHelper::defaultParallelFrames() noexcept {
  return std::thread::hardware_concurrency() > 1 ? kParallelFrames : kNeverParallel;
}

FrameHelper::Replayed FrameHelper::replay(std::span<const std::uint8_t> bytes, std::int64_t fileOffset, bool final,
                                          Keystore& keystore, const TypeRegistry& registry,
                                          std::size_t parallelFrames) {
  if (parallelFrames != kNeverParallel && bytes.size() / 8 >= parallelFrames) {
    const Split split(bytes, final);
    if (split.frames >= parallelFrames && split.middle < split.end) {
      return replayOnTwoThreads(bytes, final, split, fileOffset, keystore, registry);
    }
  }
  return replayOnOneThread(bytes, fileOffset, final, keystore, registry);
}

FrameHelper::Replayed FrameHelper::replayOnOneThread(std::span<const std::uint8_t> bytes, std::int64_t fileOffset,
                                                     bool final, Keystore& keystore, const TypeRegistry& registry) {
  BinaryReaderImpl reader(bytes.data(), bytes.size(), registry);
  while (reader.usedBytes() < bytes.size()) {
    const std::size_t at = reader.usedBytes();
    if (!final) {
      const std::size_t available = bytes.size() - at;
      if (available < kLengthFieldSize) break;
      const std::uint32_t length = frameLengthAt(bytes.data() + at);
      if (length >= 8 && length > available) break;
    }
    FramePtr frame = reader.readFrame(fileOffset + static_cast<std::int64_t>(at));
    if (!frame) return {at, true};
    keystore.insert(std::move(frame), false);
  }
  return {reader.usedBytes(), false};
}

FrameHelper::Replayed FrameHelper::replayOnTwoThreads(std::span<const std::uint8_t> bytes, bool final,
                                                      const Split& split, std::int64_t fileOffset, Keystore& keystore,
                                                      const TypeRegistry& registry) {
  std::optional<FrameDecodeWorker> worker;
  try {
    worker.emplace(bytes.subspan(split.middle, split.end - split.middle),
                   fileOffset + static_cast<std::int64_t>(split.middle), registry);
  } catch (const std::system_error&) {
    // No thread to be had: the same replay, on this one.
    return replayOnOneThread(bytes, fileOffset, final, keystore, registry);
  }
  // An exception from the earlier frames leaves through the worker's
  // destructor, which stops it and drops what it decoded.
  const Replayed earlier = replayOnOneThread(bytes.first(split.middle), fileOffset, true, keystore, registry);
  if (earlier.stopped) return earlier;

  DecodedFrames& later = worker->finish();
  for (FramePtr& frame : later.frames) keystore.insert(std::move(frame), false);
  if (later.error) std::rethrow_exception(later.error);
  if (later.stopped) return {split.middle + later.consumed, true};
  return {split.end, split.stopped};
}

std::int64_t FrameHelper::framesFromBytes(std::span<const std::uint8_t> bytes, Keystore& keystore,
                                          const TypeRegistry& registry, std::size_t parallelFrames) {
  const Replayed result = replay(bytes, 0, true, keystore, registry, parallelFrames);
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
    const Replayed result =
        replay(reader.unread(), static_cast<std::int64_t>(at), final, keystore, registry, parallelFrames_);
    if (result.stopped) return static_cast<std::int64_t>(at + result.consumed);
    reader.skip(result.consumed);
    if (final) return -1;

    // The next frame runs past the window: load it whole, unless the file is
    // too short to hold it, which makes it the cut-off tail.
    const std::uint64_t next = at + result.consumed;
    if (reader.availableBytes() < kLengthFieldSize) {
      wanted = kLengthFieldSize;
      continue;
    }
    const std::uint32_t length = frameLengthAt(reader.unread().data());
    if (length > fileLength - next) return static_cast<std::int64_t>(next);
    wanted = length;
  }
}

}  // namespace brimlo
