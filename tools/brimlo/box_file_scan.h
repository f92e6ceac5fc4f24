#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "brimlo/box/keystore.h"
#include "brimlo/io/file_system.h"
#include "brimlo/registry/type_registry.h"

namespace brimlo::tool {

/// A box file replayed into memory the way opening its box would, without
/// opening the box: no lock is taken and nothing is truncated or written.
struct BoxFileScan {
  /// The live entries, in key order. Has no box.
  std::unique_ptr<Keystore> keystore;
  std::uint64_t fileBytes = 0;
  /// Bytes of intact frames from the start of the file.
  std::uint64_t validBytes = 0;
  /// Where a cut-off or damaged frame starts; everything from there on is
  /// what the engine would cut away at the next opening.
  std::optional<std::uint64_t> damagedTailOffset;
  /// Intact frames replayed (value and deletion frames).
  std::uint64_t framesRead = 0;

  /// Entries that later frames replaced or deleted.
  std::int64_t supersededEntries() const { return keystore->deletedEntries(); }
  std::size_t liveEntries() const { return keystore->length(); }
};

/// Reads the file at `path` whole and replays it. Throws the file system's
/// error when the file cannot be read, and the engine's error (BrimloError,
/// RangeError, TypeFailure, DecodingError) when an intact frame cannot be
/// decoded. `registry` must know every record type in the file.
BoxFileScan scanBoxFile(FileSystem& fileSystem, const std::string& path, const TypeRegistry& registry);

}  // namespace brimlo::tool
