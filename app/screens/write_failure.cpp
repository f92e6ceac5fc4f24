/*
 * Turns the exception that stopped a write into a Spanish reason and puts the resulting sentence
 * in front of the user. A FileSystemError is sorted by its platform code into a kind of trouble
 * with a fixed phrase; an error of another kind, or with a code outside the known ones, falls back
 * to the text it carries. The caller's words go before that reason, and the finished text goes to
 * the window's bar, or to Qt's log when there is no MyApp.
 */
#include "write_failure.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>
#include <cerrno>
#include <system_error>

#include "brimlo/util/errors.h"
#include "message_kind.h"
#include "my_app.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace quilvo {

namespace {

// The file layers word their errors "<operation> failed for <path>: <text>";
// the user is shown the system's text alone, the rest names things they did
// not do. An error worded otherwise gives the system's text of its code.
QString systemText(const brimlo::FileSystemError& error) {
  const std::string message = error.what();
  // The path is part of the searched text, so a colon inside it, as in "C:/docs", cannot cut the
  // message early. "write failed for /docs/a.zip: Input/output error" yields "Input/output error".
  const std::string lead = " failed for " + error.path() + ": ";
  if (const auto at = message.find(lead); at != std::string::npos)
    return QString::fromStdString(message.substr(at + lead.size()));
  if (error.code() != 0) return QString::fromStdString(std::system_category().message(error.code()));
  return QString::fromStdString(message);
}

// Drops the file name and makes the folder absolute: "/docs/a.zip" gives "/docs", with backslashes
// on Windows.
QString folderOf(const std::string& path) {
  return QDir::toNativeSeparators(QFileInfo(QString::fromStdString(path)).absolutePath());
}

}  // namespace

WriteTrouble writeTroubleOf(int platformCode) {
  // One platform's codes are compiled in, because the same number means different things: 5 is
  // ERROR_ACCESS_DENIED on Windows but an input/output error on Linux.
  switch (platformCode) {
#ifdef _WIN32
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return WriteTrouble::NoSpace;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return WriteTrouble::NoPermission;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return WriteTrouble::FileInUse;
#else
    case ENOSPC:
    case EDQUOT:
      return WriteTrouble::NoSpace;
    case EACCES:
    case EPERM:
    case EROFS:
      return WriteTrouble::NoPermission;
    case EBUSY:
    case ETXTBSY:
      return WriteTrouble::FileInUse;
#endif
    default:
      return WriteTrouble::Other;
  }
}

QString writeFailureReason(const std::exception_ptr& failure) {
  try {
    // Rethrowing is how the stored exception's type is recovered. `failure` must hold an
    // exception, since rethrowing a null pointer is undefined.
    std::rethrow_exception(failure);
  } catch (const brimlo::FileSystemError& error) {
    switch (writeTroubleOf(error.code())) {
      case WriteTrouble::NoSpace:
        return QStringLiteral("no queda espacio en el disco");
      case WriteTrouble::NoPermission:
        return QStringLiteral("no hay permiso para escribir en ") + folderOf(error.path());
      case WriteTrouble::FileInUse:
        return QStringLiteral("otro programa está usando el archivo");
      case WriteTrouble::Other:
        return systemText(error);
    }
  } catch (const std::exception& error) {
    return QString::fromStdString(error.what());
  } catch (...) {
  }
  // Reached by something thrown that is not a std::exception and so has no text.
  return QStringLiteral("error desconocido");
}

QString writeFailureText(const QString& whatFailed, const std::exception_ptr& failure) {
  return whatFailed + QStringLiteral(": ") + writeFailureReason(failure);
}

void showWriteFailure(const QString& text) {
  if (MyApp* app = MyApp::instance())
    app->showMessage(text, MessageKind::Error);
  else
    qWarning().noquote() << text;
}

}  // namespace quilvo
