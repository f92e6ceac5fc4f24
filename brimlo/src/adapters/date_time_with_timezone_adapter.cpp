#include "brimlo/adapters/date_time_with_timezone_adapter.h"

#include "brimlo/adapters/date_time_adapter.h"

namespace brimlo {

Value DateTimeWithTimezoneAdapter::read(BinaryReader& reader) const {
  // Separate locals fix the order, count then flag, as write emits them; C++ leaves the evaluation
  // order of call arguments open.
  const std::int64_t milliseconds = reader.readInt();
  const bool isUtc = reader.readBool();
  return Value(DateTime::fromMillisecondsSinceEpoch(milliseconds, isUtc));
}

void DateTimeWithTimezoneAdapter::write(BinaryWriter& writer, const Value& value) const {
  const DateTime& time = value.asDateTime();
  writer.writeInt(millisecondsToStore(time));
  writer.writeBool(time.isUtc());
}

}  // namespace brimlo
