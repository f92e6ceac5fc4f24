/*
 * Shares files by getting the desktop's file manager to show them. The paths are checked and made
 * absolute, then a route chosen at compile time tries to select the files: Explorer, a D-Bus call,
 * or none. The route reports through a callback, and a false answer makes the folder of the first
 * file open instead. The Future completes after that, whether or not the folder opened.
 */
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtDebug>
#include <memory>
#include <stdexcept>

#include "platform/qt_platform.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#ifdef QUILVO_HAS_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace quilvo {

namespace {

QString defaultExplorer() {
#if defined(Q_OS_WIN)
  wchar_t windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  // Zero means the call failed; a length of MAX_PATH or more means the buffer was too small.
  // Neither leaves a usable path in it.
  if (length == 0 || length >= MAX_PATH) return QStringLiteral("explorer.exe");
  return QDir(QString::fromWCharArray(windows, int(length))).filePath(QStringLiteral("explorer.exe"));
#else
  return {};
#endif
}

// Shows the files selected in the file manager. `done(true)` once the desktop
// took them, `done(false)` when it has no such facility or refused.
void selectInFileManager(const QStringList& files, const QString& explorerProgram, std::function<void(bool)> done) {
#if defined(Q_OS_WIN)
  // explorer.exe answers with exit code 1 even when it worked: starting it is all we learn.
  const QString argument = QStringLiteral("/select,\"%1\"").arg(QDir::toNativeSeparators(files.first()));
  QProcess explorer;
  explorer.setProgram(QDir::toNativeSeparators(explorerProgram));
  // Passed verbatim because Explorer wants the quotes around the path alone, as in /select,"C:\a
  // b\x.csv"; ordinary arguments would be quoted by Qt as a whole.
  explorer.setNativeArguments(argument);
  // Detached, so Explorer outlives the local QProcess. The callback runs before shareFiles
  // returns.
  done(explorer.startDetached());
#elif defined(QUILVO_HAS_DBUS)
  Q_UNUSED(explorerProgram);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return done(false);
  QStringList uris;
  for (const QString& file : files) uris << QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << uris << QString();  // no start-up notification id
  // The reply arrives through the event loop, after shareFiles has returned. The watcher has no
  // parent and frees itself in the slot.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, QtShareService::kFileManagerTimeoutMs));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [done](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    // A timeout or an absent file-manager service counts as an error too, and so leads to the
    // folder.
    done(!w->isError());
  });
#else
  Q_UNUSED(files);
  Q_UNUSED(explorerProgram);
  done(false);
#endif
}

}  // namespace

QtShareService::QtShareService(FolderOpener openFolder, QString explorer)
    : openFolder_(std::move(openFolder)), explorer_(std::move(explorer)) {
  if (explorer_.isEmpty()) explorer_ = defaultExplorer();
  if (!openFolder_) openFolder_ = [](const QUrl& folder) { return QDesktopServices::openUrl(folder); };
}

brimlo::Future<void> QtShareService::shareFiles(const QStringList& filePaths, const QString& text) {
  Q_UNUSED(text);  // a file manager has nowhere to show it
  try {
    if (filePaths.isEmpty()) throw std::runtime_error("No file to share");
    QStringList files;
    for (const QString& file : filePaths) {
      // One missing file fails the whole share before anything is shown.
      if (!QFileInfo::exists(file)) throw std::runtime_error("Cannot share " + file.toStdString() + ": no such file");
      files << QFileInfo(file).absoluteFilePath();
    }
    brimlo::Promise<void> promise;
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(files.first()).absolutePath());
    // The opener is copied in, not reached through `this`, because a D-Bus answer may come after
    // the service has been destroyed.
    selectInFileManager(files, explorer_, [promise, folder, openFolder = openFolder_](bool shown) mutable {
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
