/*
 * Derives a kind's name from its enum key, so Alert travels as "alert".
 */
#include "message_kind.h"

#include <QMetaEnum>

namespace quilvo {

QString messageKindName(MessageKind kind) {
  if (kind == MessageKind::Neutral) return {};
  return QString::fromLatin1(QMetaEnum::fromType<MessageKind>().valueToKey(kind)).toLower();
}

}  // namespace quilvo
