#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "io/file_system.h"

namespace brimlo {

class Keystore;
class TypeRegistry;

/// Replays box file content into a keystore.
///
/// Frames are applied in file order with Keystore::insert(frame, false), so
/// the last frame of a key decides. Replay stops at the first frame that is
/// not intact (cut off, length below 8, checksum mismatch): that is not an
/// error, the result is the frame's offset so the caller can cut the file
/// there. A frame whose checksum holds but which cannot be decoded throws
/// (BrimloError, RangeError, TypeFailure, ...); frames replayed before it
/// stay in the keystore.
///
/// Bytes holding at least `parallelFrames` whole frames are decoded on two
/// threads: a second thread decodes the later part while the calling thread
/// decodes and inserts the earlier one, then inserts the later frames. Every
/// insert happens on the calling thread in file order and the result, the
/// keystore and any exception are those of decoding on one thread; frames
/// past a failed one are decoded but never inserted.
class FrameHelper {
 public:
  /// No replay is split between threads.
  static constexpr std::size_t kNeverParallel = SIZE_MAX;
  /// Below this many frames a second thread would cost about as much as it
  /// saves (starting it takes some tens of microseconds, a sale frame about
  /// half a microsecond to decode).
  static constexpr std::size_t kParallelFrames = 2048;
  /// kParallelFrames when the machine has more than one hardware thread,
  /// else kNeverParallel.
  static std::size_t defaultParallelFrames() noexcept;

  /// Returns -1 when every byte was consumed, otherwise the offset at which
  /// reading stopped.
  static std::int64_t framesFromBytes(std::span<const std::uint8_t> bytes, Keystore& keystore,
                                      const TypeRegistry& registry,
                                      std::size_t parallelFrames = defaultParallelFrames());

 protected:
  struct Replayed {
    std::size_t consumed;  ///< bytes of whole frames applied
    bool stopped;          ///< a frame at `consumed` is not intact
  };
  /// Applies the whole frames at the front of `bytes`, which start at file
  /// offset `fileOffset`. With `final` false more bytes may follow, so a
  /// frame running past the end is left for later instead of ending replay.
  static Replayed replay(std::span<const std::uint8_t> bytes, std::int64_t fileOffset, bool final, Keystore& keystore,
                         const TypeRegistry& registry, std::size_t parallelFrames);

 private:
  struct Split;
  static Replayed replayOnOneThread(std::span<const std::uint8_t> bytes, std::int64_t fileOffset, bool final,
                                    Keystore& keystore, const TypeRegistry& registry);
  static Replayed replayOnTwoThreads(std::span<const std::uint8_t> bytes, bool final, const Split& split,
                                     std::int64_t fileOffset, Keystore& keystore, const TypeRegistry& registry);
};

/// FrameHelper that reads the file itself. File errors propagate.
class FrameIoHelper : public FrameHelper {
 public:
  /// Box files up to this size are read in one read; larger ones are decoded
  /// in windows of this size so that the raw bytes never cost more memory
  /// than that beside the decoded values. Reading in 1 MiB pieces costs no
  /// measurable time, while a larger window adds to the peak memory of
  /// opening a box.
  static constexpr std::size_t kReadWindow = std::size_t{1} << 20;

  /// `fileSystem` must outlive the helper. Each window is replayed like
  /// framesFromBytes with `parallelFrames`.
  explicit FrameIoHelper(FileSystem& fileSystem, std::size_t readWindow = kReadWindow,
                         std::size_t parallelFrames = defaultParallelFrames())
      : fileSystem_(fileSystem), readWindow_(readWindow), parallelFrames_(parallelFrames) {}

  /// Replays the file at `path`; same result as framesFromBytes on its bytes.
  std::int64_t framesFromFile(const std::string& path, Keystore& keystore, const TypeRegistry& registry);

 private:
  FileSystem& fileSystem_;
  std::size_t readWindow_;
  std::size_t parallelFrames_;
};

}  // namespace brimlo
