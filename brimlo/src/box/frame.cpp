/*
 * Computes a frame's hash and its text form from its current fields.
 */
#include "brimlo/box/frame.h"

#include <functional>

namespace brimlo {

std::size_t Frame::hashCode() const {
  static const std::size_t typeHash = std::hash<std::string>{}("Frame");
  // The offset is left out, so frames that differ only in where they are stored hash alike.
  return typeHash ^ std::hash<BoxKey>{}(key) ^ hashValue(value) ^ std::hash<std::int64_t>{}(length) ^
         (deleted ? 1231u : 1237u);
}

std::string Frame::toString() const {
  const std::string len = hasLength() ? std::to_string(length) : "null";
  if (deleted) return "Frame.deleted(key: " + key.toString() + ", length: " + len + ")";
  return "Frame(key: " + key.toString() + ", value: " + value.toString() + ", length: " + len +
         ", offset: " + std::to_string(offset) + ")";
}

}  // namespace brimlo
