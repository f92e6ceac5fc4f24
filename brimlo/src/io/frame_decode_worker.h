#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <thread>
#include <vector>

#include "box/frame.h"

namespace brimlo {

class TypeRegistry;

/// What a FrameDecodeWorker made of its frames, in file order. Decoding
/// stopped at the first frame that failed: `frames` holds the frames before
/// it, `consumed` is that frame's position in the worker's bytes, and either
/// `error` holds what decoding it threw or `stopped` says it was not intact.
struct DecodedFrames {
  std::vector<FramePtr> frames;
  std::size_t consumed = 0;
  bool stopped = false;
  std::exception_ptr error;
};

/// Decodes a run of whole frames on a thread of its own while the caller
/// replays the frames before them. The frames are only decoded: nothing is
/// linked to a box or inserted anywhere, so the caller can insert them in file
/// order once its own frames are in and discard them if those failed.
///
/// The bytes and the registry must outlive the worker and stay unchanged,
/// and decoding must be safe on two threads at once (the registry and its
/// codecs are only read, shared pools lock). Starting throws std::system_error
/// when no thread can be made. Destroying the worker stops it after the frame
/// it is decoding and waits for it.
class FrameDecodeWorker {
 public:
  /// `bytes` are whole frames as far as their length fields go, the first at
  /// file offset `fileOffset`.
  FrameDecodeWorker(std::span<const std::uint8_t> bytes, std::int64_t fileOffset, const TypeRegistry& registry);
  FrameDecodeWorker(const FrameDecodeWorker&) = delete;
  FrameDecodeWorker& operator=(const FrameDecodeWorker&) = delete;
  ~FrameDecodeWorker();

  /// Waits for the worker to finish all its frames; the result is the
  /// caller's to take apart.
  DecodedFrames& finish();

 private:
  void run(std::span<const std::uint8_t> bytes, std::int64_t fileOffset, const TypeRegistry& registry) noexcept;

  DecodedFrames result_;
  std::atomic<bool> cancelled_{false};
  std::thread thread_;  // last: starts once the members it writes exist
};

}  // namespace brimlo
