#include "adapters/date_time_adapter.h"

namespace brimlo {

Value DateTimeAdapter::read(BinaryReader& reader) const {
  return Value(DateTimeWithoutTZ(DateTime::fromMillisecondsSinceEpoch(reader.readInt(), false)));
}

void DateTimeAdapter::write(BinaryWriter& writer, const Value& value) const {
  writer.writeInt(value.asDateTime().millisecondsSinceEpoch());
}

}  // namespace brimlo
