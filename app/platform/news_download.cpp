#include "platform/news_download.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

namespace quilvo {

namespace {

QString textOf(QNetworkReply& reply) {
  const QString none = QString::fromUtf8(kNoNewsText);
  if (reply.error() != QNetworkReply::NoError) return none;
  if (reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) return none;
  const QByteArray body = reply.readAll();
  if (body.isEmpty()) return none;
  // Stateless: a sequence cut off at the end counts as invalid too.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(body);
  if (utf8.hasError()) return none;
  return text;
}

}  // namespace

brimlo::Future<QString> getUpdates(const QUrl& url, int timeoutMs) {
  brimlo::Promise<QString> promise;
  auto* client = new QNetworkAccessManager();
  QNetworkReply* reply = client->get(QNetworkRequest(url));
  // A server that accepts the connection and never answers must not keep the
  // screen waiting: the whole exchange has `timeoutMs`.
  auto* deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  QObject::connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
  deadline->start(timeoutMs);
  QObject::connect(reply, &QNetworkReply::finished, client, [client, reply, promise]() mutable {
    promise.resolve(textOf(*reply));
    reply->deleteLater();
    client->deleteLater();
  });
  return promise.future();
}

}  // namespace quilvo
