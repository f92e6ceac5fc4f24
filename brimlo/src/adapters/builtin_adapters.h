#pragma once

#include "brimlo/registry/type_registry.h"

namespace brimlo {

/// Registers the engine's own codecs as internal codecs, in this order:
/// DateTimeWithTimezoneAdapter (18) for DateTime, DateTimeAdapter (16) for
/// DateTimeWithoutTZ, BigIntAdapter (17) for BigInt. The store root calls it
/// first thing in its constructor.
void registerBuiltinAdapters(TypeRegistryImpl& registry);

}  // namespace brimlo
