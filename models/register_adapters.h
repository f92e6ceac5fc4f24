#pragma once

#include "brimlo/registry/type_registry.h"

/// Registers the four record codecs with `registry` (in the program, the store
/// root) as ordinary application codecs: Product (0), AppSettings (3),
/// SaleItem (1), Sale (2). Must run before any box is opened. Throws the
/// registry's BrimloError when one of these ids is already taken.
void registerRecordAdapters(brimlo::TypeRegistryImpl& registry);
