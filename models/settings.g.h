#pragma once

#include "brimlo/registry/type_adapter.h"

/// Codec of AppSettings, application type id 3 (id byte 35). Fields:
/// 0 backgroundImagePath (string or null), 1 businessName (string).
class AppSettingsAdapter final : public brimlo::TypeAdapter {
 public:
  static constexpr int kTypeId = 3;

  int typeId() const override { return kTypeId; }
  /// A new, detached AppSettings. Throws TypeFailure when a field is missing
  /// or of the wrong kind.
  brimlo::Value read(brimlo::BinaryReader& reader) const override;
  /// Throws TypeFailure when `value` is not an AppSettings.
  void write(brimlo::BinaryWriter& writer, const brimlo::Value& value) const override;
};
