#pragma once

#include "brimlo/registry/type_adapter.h"

/// Codec of Product, application type id 0 (id byte 32). Fields: 0 name
/// (string), 1 price (floating-point), 2 cost (floating-point or null).
class ProductAdapter final : public brimlo::TypeAdapter {
 public:
  static constexpr int kTypeId = 0;

  int typeId() const override { return kTypeId; }
  /// A new, detached Product. Throws TypeFailure when a field is missing or
  /// of the wrong kind (a price stored as an integer included).
  brimlo::Value read(brimlo::BinaryReader& reader) const override;
  /// Throws TypeFailure when `value` is not a Product.
  void write(brimlo::BinaryWriter& writer, const brimlo::Value& value) const override;
};
