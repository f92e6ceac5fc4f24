#pragma once

#include "brimlo/registry/type_adapter.h"

/// Codec of SaleItem, application type id 1 (id byte 33). Fields:
/// 0 productName (string), 1 price (floating-point), 2 cost (floating-point),
/// 3 quantity (integer).
class SaleItemAdapter final : public brimlo::TypeAdapter {
 public:
  static constexpr int kTypeId = 1;

  int typeId() const override { return kTypeId; }
  /// A new SaleItem. Throws TypeFailure when a field is missing or of the
  /// wrong kind (a quantity stored as a floating-point number included).
  brimlo::Value read(brimlo::BinaryReader& reader) const override;
  /// Throws TypeFailure when `value` is not a SaleItem.
  void write(brimlo::BinaryWriter& writer, const brimlo::Value& value) const override;
};

/// Codec of Sale, application type id 2 (id byte 34). Fields: 0 items (list
/// of values, each a complete SaleItem value), 1 date (date-time with zone
/// flag; the older form without it is read as local time), 2 id (string),
/// 3 comment (string). Writing the items needs SaleItemAdapter registered in
/// the writer's registry.
///
/// The usual layout is read and written in one pass (models/sale_direct_codec.h),
/// with the same bytes, results and errors as the value-by-value path. Lines
/// read on one thread share one copy of each product name.
class SaleAdapter final : public brimlo::TypeAdapter {
 public:
  static constexpr int kTypeId = 2;

  int typeId() const override { return kTypeId; }
  /// A new, detached Sale. Throws TypeFailure when a field is missing or of
  /// the wrong kind, or when an element of items is not a SaleItem.
  brimlo::Value read(brimlo::BinaryReader& reader) const override;
  /// The value-by-value path alone, without the one-pass reader in front of
  /// it: what read() must agree with, result and error, on every input.
  static brimlo::Value readValueByValue(brimlo::BinaryReader& reader);
  /// Throws TypeFailure when `value` is not a Sale.
  void write(brimlo::BinaryWriter& writer, const brimlo::Value& value) const override;
};
