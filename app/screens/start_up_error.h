#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <string>

#include "start_up.h"

namespace quilvo {

/// What the start-up error window says, in Spanish: what failed, the file it
/// was reading, how to get the data back (the restore from a backup, the
/// `brimlo verify` check) and the engine's own message as the detail. The
/// program shows it instead of its main window when start-up fails, and ends
/// with a non-zero status once it is closed.
class StartUpError : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by start-up when it fails")
  Q_PROPERTY(QString heading READ heading CONSTANT)
  Q_PROPERTY(QString message READ message CONSTANT)
  Q_PROPERTY(QString filePath READ filePath CONSTANT)
  Q_PROPERTY(QString advice READ advice CONSTANT)
  Q_PROPERTY(QString detail READ detail CONSTANT)

 public:
  /// `progress` as start-up left it; `error` is the failure's own text.
  StartUpError(const StartUpProgress& progress, const std::string& error, QObject* parent = nullptr);

  QString heading() const;
  const QString& message() const noexcept { return message_; }
  /// The box file being read, or the documents directory when no box was
  /// being opened yet; empty when even that was not found.
  const QString& filePath() const noexcept { return filePath_; }
  const QString& advice() const noexcept { return advice_; }
  const QString& detail() const noexcept { return detail_; }

 private:
  QString message_;
  QString filePath_;
  QString advice_;
  QString detail_;
};

}  // namespace quilvo
