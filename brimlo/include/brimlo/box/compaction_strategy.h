#pragma once

#include <cstdint>

namespace brimlo {

/// Decides after a successful write whether the box file should be
/// compacted, from the number of live entries and of superseded ones.
using CompactionStrategy = bool (*)(std::int64_t entries, std::int64_t deletedEntries);

/// Compacts once more than 60 entries have been superseded and they exceed
/// 15 % of the live entries (strictly).
inline bool defaultCompactionStrategy(std::int64_t entries, std::int64_t deletedEntries) {
  return deletedEntries > 60 && static_cast<double>(deletedEntries) / static_cast<double>(entries) > 0.15;
}

}  // namespace brimlo
