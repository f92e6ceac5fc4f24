#pragma once

#include <QObject>
#include <QString>

namespace quilvo {

/// The kinds of message the window's message bar shows (MessageBar.qml):
///   Neutral  dark bar across the bottom edge
///   Alert    red bar floating above the bottom edge, text only
///   Error    red floating bar with an error icon
///   Success  green floating bar with a check icon
/// QML and the signals that ask for a message carry a kind by its name
/// (messageKindName): "", "alert", "error", "success".
class MessageKinds {
  Q_GADGET

 public:
  enum Kind { Neutral, Alert, Error, Success };
  Q_ENUM(Kind)
};

using MessageKind = MessageKinds::Kind;

/// The name QML reads: "" for Neutral, otherwise the kind's key in lower case.
QString messageKindName(MessageKind kind);

}  // namespace quilvo
