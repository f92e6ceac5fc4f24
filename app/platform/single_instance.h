#pragma once

// One running program per documents directory.

#include <QLocalServer>
#include <QObject>
#include <QString>

class QWindow;

namespace quilvo {

/// The first process started on a documents directory listens on a local
/// socket (a named pipe on Windows) named after that directory. A later start
/// on the same directory connects to it, which asks the running program to
/// bring its window to the front, and then leaves: it never reaches the box
/// files, whose locks the running program holds.
///
///   SingleInstance instance(documentsDir);
///   if (instance.handOverToRunning()) return 0;     // the other one is raised
///   instance.listen();
///   connect(&instance, &SingleInstance::raiseRequested, ...);
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit SingleInstance(const QString& documentsDir, QObject* parent = nullptr);

  /// The socket's name for `documentsDir`: the same for every spelling of one
  /// directory path, different for different directories.
  static QString serverNameFor(const QString& documentsDir);
  const QString& serverName() const noexcept { return name_; }

  /// True when a program already listens for this directory and took the
  /// request to raise its window; waits at most `timeoutMs` for it.
  bool handOverToRunning(int timeoutMs = 3000);

  /// Starts listening for later starts. A socket left behind by a program
  /// that crashed is removed first. False (with a warning) when the socket
  /// cannot be made; the program then runs on without the guard.
  bool listen();

 signals:
  /// A later start asked for the window. Delivered on this object's thread.
  void raiseRequested();

 private:
  QString name_;
  QLocalServer server_;
};

/// Brings `window` to the front: shown, not minimised, raised and asking for
/// the keyboard focus (the desktop may only flash it in the task bar).
void raiseWindow(QWindow& window);

}  // namespace quilvo
