#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "brimlo/io/file_system.h"

namespace brimlo {

class Keystore;
class ReplayWorkers;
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
class FrameHelper {
 public:
  /// Returns -1 when every byte was consumed, otherwise the offset at which
  /// reading stopped.
  static std::int64_t framesFromBytes(std::span<const std::uint8_t> bytes, Keystore& keystore,
                                      const TypeRegistry& registry);

 protected:
  struct Replayed {
    std::size_t consumed;  ///< bytes of whole frames applied
    bool stopped;          ///< a frame at `consumed` is not intact
  };
  /// Applies the whole frames at the front of `bytes`, which start at file
  /// offset `fileOffset`. With `final` false more bytes may follow, so a
  /// frame running past the end is left for later instead of ending replay.
  static Replayed replay(std::span<const std::uint8_t> bytes, std::int64_t fileOffset, bool final, Keystore& keystore,
                         const TypeRegistry& registry);
  /// Same result, keystore and error as replay(): the frames are found by
  /// their length fields, checked and decoded in parts on `workers`, and
  /// inserted in file order up to the first frame that is not intact or
  /// fails to decode, whose error is then rethrown.
  static Replayed replayInParts(std::span<const std::uint8_t> bytes, std::int64_t fileOffset, bool final,
                                Keystore& keystore, const TypeRegistry& registry, ReplayWorkers& workers);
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

  /// Box files from this size on are checked and decoded on several threads
  /// (a shop's sales box of some years); smaller ones, like the settings and
  /// the catalogue, on the calling thread alone, which costs no thread.
  static constexpr std::uint64_t kParallelFrom = std::uint64_t{4} << 20;

  /// The threads a big box file is decoded on, the calling thread included:
  /// the machine's cores, at most 4. More gave no more speed on a file of a
  /// million sales, for the calling thread still inserts every frame.
  static unsigned defaultReplayThreads();

  /// `fileSystem` must outlive the helper. `threads` below 2 replays every
  /// file on the calling thread; `parallelFrom` is the file size from which
  /// more threads are used. Either way the result is that of framesFromBytes.
  explicit FrameIoHelper(FileSystem& fileSystem, std::size_t readWindow = kReadWindow,
                         unsigned threads = defaultReplayThreads(), std::uint64_t parallelFrom = kParallelFrom)
      : fileSystem_(fileSystem), readWindow_(readWindow), threads_(threads), parallelFrom_(parallelFrom) {}

  /// Replays the file at `path`; same result as framesFromBytes on its bytes.
  std::int64_t framesFromFile(const std::string& path, Keystore& keystore, const TypeRegistry& registry);

 private:
  FileSystem& fileSystem_;
  std::size_t readWindow_;
  unsigned threads_;
  std::uint64_t parallelFrom_;
};

}  // namespace brimlo
