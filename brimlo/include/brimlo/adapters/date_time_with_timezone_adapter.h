#pragma once

#include "brimlo/registry/type_adapter.h"

namespace brimlo {

/// Codec of id 18: a date-time as whole milliseconds since the epoch
/// (float64; microseconds are rounded toward negative infinity) and one byte,
/// 1 for UTC and 0 for local time. RangeError when writing or reading a count
/// outside +-8,640,000,000,000,000.
class DateTimeWithTimezoneAdapter final : public TypeAdapter {
 public:
  static constexpr int kTypeId = 18;
  int typeId() const override { return kTypeId; }
  Value read(BinaryReader& reader) const override;
  void write(BinaryWriter& writer, const Value& value) const override;
};

}  // namespace brimlo
