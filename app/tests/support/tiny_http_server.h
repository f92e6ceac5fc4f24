#pragma once

// A one-answer-per-connection HTTP/1.1 server on 127.0.0.1 for the news
// screen's tests and screenshots: every request gets `answer` (status line,
// headers, body) and its connection is closed. With `silent` set it reads
// requests and never answers. Runs on the thread's Qt event loop.

#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <stdexcept>

namespace quilvo::testing {

class TinyHttpServer : public QObject {
 public:
  TinyHttpServer() {
    if (!server_.listen(QHostAddress::LocalHost)) throw std::runtime_error("cannot listen on 127.0.0.1");
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          buffer_[socket] += socket->readAll();
          if (!buffer_[socket].contains("\r\n\r\n")) return;
          requests << buffer_.take(socket);
          if (silent) return;
          socket->write(answer);
          socket->disconnectFromHost();
        });
      }
    });
  }

  /// http://127.0.0.1:<port><path>
  QUrl url(const QString& path = QStringLiteral("/novedades.md")) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
  }

  /// A whole answer with `status`, a Content-Length and `body`.
  static QByteArray response(int status, const QByteArray& reason, const QByteArray& body) {
    return "HTTP/1.1 " + QByteArray::number(status) + " " + reason +
           "\r\nContent-Type: text/markdown; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  }

  QByteArray answer;
  bool silent = false;
  /// Each request's head as received.
  QList<QByteArray> requests;

 private:
  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> buffer_;
};

}  // namespace quilvo::testing
