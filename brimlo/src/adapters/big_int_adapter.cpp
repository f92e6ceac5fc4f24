#include "adapters/big_int_adapter.h"

#include <string>

#include "brimlo/binary/type_ids.h"
#include "brimlo/util/errors.h"

namespace brimlo {

Value BigIntAdapter::read(BinaryReader& reader) const {
  const std::uint8_t length = reader.readByte();
  return Value(BigInt::parse(reader.readString(length)));
}

void BigIntAdapter::write(BinaryWriter& writer, const Value& value) const {
  const std::string& text = value.asBigInt().toString();
  // The sign counts too: a minus with 254 digits still fits the length byte.
  if (text.size() > kMaxShortTextLength) {
    throw BrimloError("Big integers need to have at most 255 characters in decimal, got " +
                      std::to_string(text.size()) + ".");
  }
  writer.writeByte(static_cast<int>(text.size()));
  writer.writeString(text, false);
}

}  // namespace brimlo
