#pragma once

#include "brimlo/util/box_key.h"
#include "brimlo/util/value.h"

namespace brimlo {

/// One change of a box: the key and its new value, or the removal of the key
/// (`deleted`, with a null value).
struct BoxEvent {
  BoxKey key;
  Value value;
  bool deleted = false;

  /// Events are equal when their keys and values are equal.
  friend bool operator==(const BoxEvent& a, const BoxEvent& b) { return a.key == b.key && a.value == b.value; }
};

}  // namespace brimlo
