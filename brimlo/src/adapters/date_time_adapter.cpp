#include "brimlo/adapters/date_time_adapter.h"

namespace brimlo {

// Runs the conversion that read uses and drops its result, so a count read would refuse throws
// before writeInt.
std::int64_t millisecondsToStore(const DateTime& time) {
  const std::int64_t milliseconds = time.millisecondsSinceEpoch();
  (void)DateTime::fromMillisecondsSinceEpoch(milliseconds);  // the reader's range check
  return milliseconds;
}

Value DateTimeAdapter::read(BinaryReader& reader) const {
  return Value(DateTimeWithoutTZ(DateTime::fromMillisecondsSinceEpoch(reader.readInt(), false)));
}

void DateTimeAdapter::write(BinaryWriter& writer, const Value& value) const {
  writer.writeInt(millisecondsToStore(value.asDateTime()));
}

}  // namespace brimlo
