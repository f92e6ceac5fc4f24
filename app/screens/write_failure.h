#pragma once

#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <utility>

#include "brimlo/util/async.h"

namespace quilvo {

/// What kind of trouble stopped a write, as far as the user can act on it.
enum class WriteTrouble {
  NoSpace,       ///< the disk (or the user's quota) is full
  NoPermission,  ///< the folder or the file may not be written
  FileInUse,     ///< another program holds the file (a sharing or lock violation)
  Other,
};

/// The kind of a platform error code as FileSystemError carries it (errno on
/// POSIX, GetLastError() on Windows).
WriteTrouble writeTroubleOf(int platformCode);

/// The short Spanish reason a write failed, the part after "No se pudo ...: ":
/// "no queda espacio en el disco", "no hay permiso para escribir en <folder>",
/// "otro programa está usando el archivo", or else the system's own text of
/// the error (the engine's message for an error that is not the disk's). One
/// mapping for every screen.
QString writeFailureReason(const std::exception_ptr& failure);

/// "<whatFailed>: <reason>", e.g. "No se pudo guardar la venta: no queda
/// espacio en el disco".
QString writeFailureText(const QString& whatFailed, const std::exception_ptr& failure);

/// Shows `text` on the window's red error bar. For failures that may come
/// after the screen that started the write has closed: the bar belongs to
/// the window. Without a window (MyApp) the text is printed instead.
void showWriteFailure(const QString& text);

/// Lets the write `write` run on without waiting for it; if it fails, shows
/// writeFailureText(whatFailed, failure) with showWriteFailure.
template <class T>
void reportWriteFailure(const brimlo::Future<T>& write, QString whatFailed) {
  write.onComplete([whatFailed = std::move(whatFailed)](const brimlo::Future<T>& done) {
    if (done.hasError()) showWriteFailure(writeFailureText(whatFailed, done.error()));
  });
}

/// Waits for the write `write` that `screen` started and stays open for:
/// once it completes, calls `finished(*screen, failure)` with failure empty
/// when the write succeeded, else writeFailureText(whatFailed, ...). If the
/// screen has gone by then (left with the back arrow), a failure is shown with
/// showWriteFailure instead.
template <class T, class Screen>
void whenWritten(const brimlo::Future<T>& write, Screen* screen, QString whatFailed,
                 std::function<void(Screen&, const QString& failure)> finished) {
  write.onComplete([self = QPointer<Screen>(screen), whatFailed = std::move(whatFailed),
                    finished = std::move(finished)](const brimlo::Future<T>& done) {
    const QString failure = done.hasError() ? writeFailureText(whatFailed, done.error()) : QString();
    if (self)
      finished(*self, failure);
    else if (!failure.isEmpty())
      showWriteFailure(failure);
  });
}

}  // namespace quilvo
