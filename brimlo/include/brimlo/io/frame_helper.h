#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "brimlo/io/file_system.h"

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

  /// `fileSystem` must outlive the helper.
  explicit FrameIoHelper(FileSystem& fileSystem, std::size_t readWindow = kReadWindow)
      : fileSystem_(fileSystem), readWindow_(readWindow) {}

  /// Replays the file at `path`; same result as framesFromBytes on its bytes.
  std::int64_t framesFromFile(const std::string& path, Keystore& keystore, const TypeRegistry& registry);

 private:
  FileSystem& fileSystem_;
  std::size_t readWindow_;
};

}  // namespace brimlo
