#pragma once

#include "brimlo/registry/type_adapter.h"

namespace brimlo {

/// Codec of id 17: a big integer as a one-byte length and its decimal text
/// (with a leading '-' when negative). Writing a number whose text exceeds
/// 255 characters throws BrimloError before any byte of the payload; reading
/// a text that is not a decimal integer throws TypeFailure.
class BigIntAdapter final : public TypeAdapter {
 public:
  static constexpr int kTypeId = 17;
  int typeId() const override { return kTypeId; }
  Value read(BinaryReader& reader) const override;
  void write(BinaryWriter& writer, const Value& value) const override;
};

}  // namespace brimlo
