/*
 * Decodes frames one after another on a second thread into a result that has no lock: the caller
 * gets it only through finish(), whose join orders the worker's writes before the caller's reads.
 */
#include "io/frame_decode_worker.h"

#include "binary/binary_reader_impl.h"

namespace brimlo {

FrameDecodeWorker::FrameDecodeWorker(std::span<const std::uint8_t> bytes, std::int64_t fileOffset,
                                     const TypeRegistry& registry)
    : thread_([this, bytes, fileOffset, &registry] { run(bytes, fileOffset, registry); }) {}

FrameDecodeWorker::~FrameDecodeWorker() {
  if (!thread_.joinable()) return;
  // Relaxed is enough, as the flag guards no data and the join synchronizes.
  cancelled_.store(true, std::memory_order_relaxed);
  thread_.join();
}

DecodedFrames& FrameDecodeWorker::finish() {
  if (thread_.joinable()) thread_.join();
  return result_;
}

void FrameDecodeWorker::run(std::span<const std::uint8_t> bytes, std::int64_t fileOffset,
                            const TypeRegistry& registry) noexcept {
  BinaryReaderImpl reader(bytes, registry);
  try {
    // A frame per 100-odd bytes: reserving by that saves most regrowth.
    result_.frames.reserve(bytes.size() / 128);
    while (reader.usedBytes() < bytes.size() && !cancelled_.load(std::memory_order_relaxed)) {
      // Set before decoding, so a null frame or an exception leaves the failed frame's position
      // here.
      result_.consumed = reader.usedBytes();
      FramePtr frame = reader.readFrame(fileOffset + static_cast<std::int64_t>(result_.consumed));
      if (!frame) {
        result_.stopped = true;
        return;
      }
      result_.frames.push_back(std::move(frame));
    }
    result_.consumed = reader.usedBytes();
  } catch (...) {
    // Kept for the caller, since an exception leaving this noexcept function would terminate the
    // process.
    result_.error = std::current_exception();
  }
}

}  // namespace brimlo
