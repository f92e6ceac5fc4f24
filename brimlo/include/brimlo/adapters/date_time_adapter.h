#pragma once

#include "brimlo/registry/type_adapter.h"

namespace brimlo {

/// The whole milliseconds (rounded toward negative infinity) that the date-time
/// codecs store for `time`. Throws RangeError for a time beyond
/// +-8,640,000,000,000,000 ms, which could be written but never read back.
std::int64_t millisecondsToStore(const DateTime& time);

/// Codec of id 16: a date-time without time-zone flag, stored as whole
/// milliseconds since the epoch (float64). Reads back as a DateTimeWithoutTZ
/// in local time; RangeError when writing or reading a count outside
/// +-8,640,000,000,000,000.
class DateTimeAdapter final : public TypeAdapter {
 public:
  static constexpr int kTypeId = 16;
  int typeId() const override { return kTypeId; }
  Value read(BinaryReader& reader) const override;
  void write(BinaryWriter& writer, const Value& value) const override;
};

}  // namespace brimlo
