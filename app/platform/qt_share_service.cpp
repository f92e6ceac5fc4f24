#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtDebug>
#include <memory>
#include <stdexcept>

#include "platform/qt_platform.h"

#ifdef QUILVO_HAS_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace quilvo {

namespace {

// Shows the files selected in the file manager. `done(true)` once the desktop
// took them, `done(false)` when it has no such facility or refused.
void selectInFileManager(const QStringList& files, std::function<void(bool)> done) {
#if defined(Q_OS_WIN)
  // explorer.exe answers with exit code 1 even when it worked: starting it is all we learn.
  const QString argument = QStringLiteral("/select,\"%1\"").arg(QDir::toNativeSeparators(files.first()));
  QProcess explorer;
  explorer.setProgram(QStringLiteral("explorer.exe"));
  explorer.setNativeArguments(argument);
  done(explorer.startDetached());
#elif defined(QUILVO_HAS_DBUS)
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return done(false);
  QStringList uris;
  for (const QString& file : files) uris << QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << uris << QString();  // no start-up notification id
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, QtShareService::kFileManagerTimeoutMs));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [done](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    done(!w->isError());
  });
#else
  Q_UNUSED(files);
  done(false);
#endif
}

}  // namespace

QtShareService::QtShareService(FolderOpener openFolder) : openFolder_(std::move(openFolder)) {
  if (!openFolder_) openFolder_ = [](const QUrl& folder) { return QDesktopServices::openUrl(folder); };
}

brimlo::Future<void> QtShareService::shareFiles(const QStringList& filePaths, const QString& text) {
  Q_UNUSED(text);  // a file manager has nowhere to show it
  try {
    if (filePaths.isEmpty()) throw std::runtime_error("No file to share");
    QStringList files;
    for (const QString& file : filePaths) {
      if (!QFileInfo::exists(file)) throw std::runtime_error("Cannot share " + file.toStdString() + ": no such file");
      files << QFileInfo(file).absoluteFilePath();
    }
    brimlo::Promise<void> promise;
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(files.first()).absolutePath());
    selectInFileManager(files, [promise, folder, openFolder = openFolder_](bool shown) mutable {
      if (!shown && !openFolder(folder))
        qWarning().noquote() << "Nothing on this desktop can show" << folder.toLocalFile();
      promise.resolve();
    });
    return promise.future();
  } catch (...) {
    return brimlo::Future<void>::failed(std::current_exception());
  }
}

}  // namespace quilvo
