#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "platform/platform.h"

namespace quilvo {

/// Writes one file into the documents directory and hands it to the
/// desktop's share facility: the flow behind the program's exports. The
/// file is written on a worker thread (a big ledger takes a while); the
/// platform facilities are called on the UI thread.
///
/// One file at a time: start() while one runs does nothing. A failing step
/// (no documents directory, the file cannot be written, the desktop cannot
/// share) ends the flow silently, with a console line; a file written before
/// a failing share stays. Destroying the object drops the steps still to
/// come; a write already started finishes.
class DocumentExport : public QObject {
  Q_OBJECT

 public:
  /// Writes the whole file at `path` (replacing an older one only once it is
  /// complete, see SalesCsvExport::writeFile); gives "" on success, else what
  /// failed. Runs on a worker thread: it may read only what nobody changes.
  using Write = std::function<QString(const QString& path)>;

  explicit DocumentExport(QObject* parent = nullptr);

  bool running() const noexcept { return running_; }

  /// Writes "<documents>/<fileName>" with `write` and shares it with
  /// `shareText`. `platform` must outlive the flow. False when one runs.
  bool start(Platform& platform, const QString& fileName, const QString& shareText, Write write);

 signals:
  void runningChanged();
  /// The file was written and handed to the share facility.
  void shared();

 private:
  void writeInBackground(Write write, const QString& path);
  void share(const QString& path);
  void stop(const QString& failure);
  void setRunning(bool running);

  Platform* platform_ = nullptr;
  QString shareText_;
  bool running_ = false;
};

}  // namespace quilvo
