#include "single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QWindow>

namespace quilvo {

namespace {

constexpr char kRaiseRequest[] = "raise\n";

}  // namespace

SingleInstance::SingleInstance(const QString& documentsDir, QObject* parent)
    : QObject(parent), name_(serverNameFor(documentsDir)) {
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      // The caller writes its request and leaves; the connection itself is
      // the request, so nothing needs to be read back.
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      emit raiseRequested();
    }
  });
}

QString SingleInstance::serverNameFor(const QString& documentsDir) {
  const QString path = QDir::cleanPath(QDir(documentsDir).absolutePath());
  const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
  return QStringLiteral("quilvo-ventas-") + QString::fromLatin1(digest);
}

bool SingleInstance::handOverToRunning(int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kRaiseRequest);
  socket.waitForBytesWritten(timeoutMs);
  socket.disconnectFromServer();
  return true;
}

bool SingleInstance::listen() {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (server_.listen(name_)) return true;
  // Nobody answered handOverToRunning, so a socket file still there is a
  // crashed program's leftover.
  if (server_.serverError() == QAbstractSocket::AddressInUseError && QLocalServer::removeServer(name_) &&
      server_.listen(name_))
    return true;
  qWarning("Single-instance guard unavailable: %s", qPrintable(server_.errorString()));
  return false;
}

void raiseWindow(QWindow& window) {
  window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
  window.show();
  window.raise();
  window.requestActivate();
}

}  // namespace quilvo
