/*
 * Runs one export as a chain of callbacks: start asks for the documents directory,
 * writeInBackground writes the file on a pool thread, and share hands the path over. running_ goes
 * up in start and comes down in stop after a failure or in share's completion after success, which
 * lets the next export begin. Callbacks on platform futures hold a QPointer and give up if the
 * object has gone.
 */
#include "document_export.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent>
#include <QtDebug>

#include "platform/qt_event_loop.h"

namespace quilvo {

DocumentExport::DocumentExport(QObject* parent) : QObject(parent) {}

void DocumentExport::setRunning(bool running) {
  if (running == running_) return;
  running_ = running;
  emit runningChanged();
}

void DocumentExport::stop(const QString& failure) {
  qWarning().noquote() << "Export stopped:" << failure;
  setRunning(false);
}

bool DocumentExport::start(Platform& platform, const QString& fileName, const QString& shareText, Write write) {
  if (running_) return false;
  platform_ = &platform;
  shareText_ = shareText;
  setRunning(true);
  QPointer<DocumentExport> self(this);
  brimlo::Future<std::string> directory;
  try {
    directory = platform_->documentsDirectory().path();
  } catch (...) {
    stop(QString::fromStdString(describeError(std::current_exception())));
    // Still true: the export did start, and stop has already ended it.
    return true;
  }
  directory.onComplete([self, fileName, write = std::move(write)](const brimlo::Future<std::string>& found) mutable {
    if (!self) return;
    if (found.hasError()) return self->stop(QString::fromStdString(describeError(found.error())));
    self->writeInBackground(std::move(write), QString::fromStdString(found.get()) + QLatin1Char('/') + fileName);
  });
  return true;
}

void DocumentExport::writeInBackground(Write write, const QString& path) {
  auto* watcher = new QFutureWatcher<QString>(this);
  connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, path] {
    const QString failure = watcher->result();
    watcher->deleteLater();
    if (!failure.isEmpty()) return stop(failure);
    share(path);
  });
  // Set after the connection, so a quick write cannot finish unnoticed. The task captures copies
  // and not this, so it can outlive the object.
  watcher->setFuture(QtConcurrent::run([write = std::move(write), path] { return write(path); }));
}

void DocumentExport::share(const QString& path) {
  QPointer<DocumentExport> self(this);
  brimlo::Future<void> shared;
  try {
    shared = platform_->share().shareFiles({path}, shareText_);
  } catch (...) {
    return stop(QString::fromStdString(describeError(std::current_exception())));
  }
  shared.onComplete([self](const brimlo::Future<void>& done) {
    if (!self) return;
    if (done.hasError()) return self->stop(QString::fromStdString(describeError(done.error())));
    // Lowered before shared() is emitted, so a slot may start the next export at once.
    self->setRunning(false);
    emit self->shared();
  });
}

}  // namespace quilvo
